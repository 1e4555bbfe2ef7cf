# The Windows Installer package, made with every build (target msi): the zip's files, stripped
# as the zip's are, staged and made into NAME-VERSION-winBITS.msi by wixl (msitools). include()d from the top-level CMakeLists.txt in a Windows build with the form.
#   zub_msi(OUTPUT VERSION): one package; the tests make one of an earlier version to upgrade.
find_program(ZUB_WIXL wixl REQUIRED)
find_program(ZUB_MSIBUILD msibuild REQUIRED)

# One for every version and both bitnesses: each replaces whichever is installed.
set(ZUB_MSI_UPGRADE_CODE "{3B8F6A52-61C4-4E0B-9A57-0D2E5C7F4A19}")
set(ZUB_MSI_DESCRIPTION "Writes and reads the analog outputs of the controller's modules")
if(ZUB_WINDOWS_BITS EQUAL 64)
  set(ZUB_MSI_WIN64 yes)
  set(wixl_arch x64)
  set(component_64bit 256)  # msidbComponentAttributes64bit
else()
  set(ZUB_MSI_WIN64 no)
  set(wixl_arch x86)
  set(component_64bit 0)
endif()
math(EXPR never_overwrite "${component_64bit} + 128")  # msidbComponentAttributesNeverOverwrite

# What wixl cannot say, said in the package's own tables afterwards:
# - the simulated DLL is never put over a ZUBSDK.dll already in the folder (NeverOverwrite);
# - the old version is removed after the new one is in (its files shared by component), so an
#   upgrade never takes away a DLL the user put there;
# - a package of the same version (its first three fields, all Windows compares) upgrades too;
# - the PATH entry: the user's PATH with the programs' folder appended, taken back on removal.
# One query a line (@-names filled per package); 257 on the upgrade row: migrate features, and
# the maximum version inclusive.
set(msi_mends [=[
UPDATE Component SET Attributes = @never_overwrite@ WHERE Component = 'SimulatedRack'
UPDATE InstallExecuteSequence SET Sequence = 6601 WHERE Action = 'RemoveExistingProducts'
DELETE FROM Upgrade WHERE ActionProperty = 'WIX_UPGRADE_DETECTED'
INSERT INTO Upgrade (UpgradeCode, VersionMax, Attributes, ActionProperty) VALUES ('@ZUB_MSI_UPGRADE_CODE@', '@ZUB_MSI_VERSION@', 257, 'WIX_UPGRADE_DETECTED')
CREATE TABLE Environment (Environment CHAR(72) NOT NULL, Name CHAR(255) NOT NULL LOCALIZABLE, Value CHAR(255) LOCALIZABLE, Component_ CHAR(72) NOT NULL PRIMARY KEY Environment)
INSERT INTO Environment (Environment, Name, Value, Component_) VALUES ('PathEntry', '=-PATH', '[~];[INSTALLDIR]', 'PathEntry')
INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)
]=])

function(zub_msi output version)
  set(ZUB_MSI_VERSION ${version})
  get_filename_component(name ${output} NAME_WLE)
  string(REGEX REPLACE "[^A-Za-z0-9]" "_" name ${name})
  # wixl takes its sources by paths relative to the folder it runs in: a stage of the package's
  # own in the build folder.
  set(ZUB_MSI_STAGE msi-stage-${name})
  set(ZUB_MSI_ICON ${ZUB_MSI_STAGE}/mz4_ao_poweron_safe.ico)
  set(wxs ${PROJECT_BINARY_DIR}/${name}.wxs)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/package.wxs.in ${wxs} @ONLY)
  string(CONFIGURE "${msi_mends}" queries @ONLY)
  file(WRITE ${PROJECT_BINARY_DIR}/${name}.sql "${queries}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZUB_MSI_STAGE}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${ZUB_MSI_STAGE} --strip
    COMMAND ${CMAKE_COMMAND} -E copy ${ZUB_ICON_DIR}/mz4_ao_poweron_safe.ico ${ZUB_MSI_ICON}
    COMMAND ${ZUB_WIXL} -a ${wixl_arch} -o ${output}.new ${wxs}
    COMMAND ${CMAKE_COMMAND} -DMSIBUILD=${ZUB_MSIBUILD} -DMSI=${output}.new
            -DQUERIES=${PROJECT_BINARY_DIR}/${name}.sql
            -P ${PROJECT_SOURCE_DIR}/packaging/windows/mend_msi.cmake
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.new ${output}
    DEPENDS ${wxs} ${PROJECT_BINARY_DIR}/${name}.sql mz4_ao_poweron_safe mz4ao zubsim zubsdk
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} COMMENT "Making ${output}" VERBATIM)
endfunction()

set(ZUB_MSI_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win${ZUB_WINDOWS_BITS}.msi)
zub_msi(${PROJECT_BINARY_DIR}/${ZUB_MSI_NAME} ${PROJECT_VERSION})
add_custom_target(msi ALL DEPENDS ${PROJECT_BINARY_DIR}/${ZUB_MSI_NAME})
