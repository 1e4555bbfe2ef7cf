// What Windows reads from the shipped binaries before running them: each one's version block,
// and each program's manifest, read as resources of the file and activated as Windows would.
// The binaries lie beside this test, as they do in the build's bin folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Two parameterized tests run for each binary in a table: one checks its version block, the other
// its manifest, first as text and then through an activation context. The kind given here selects
// what is expected. With kNone the file must be a DLL without a manifest; the other two share the
// common entries, and kForm alone must have the form's. The binaries are read as data and not run.
enum class Manifest { kNone, kConsole, kForm };

struct Binary {
  const wchar_t* file;
  const wchar_t* description;  // what the file's properties say it is
  Manifest manifest;
};

constexpr Binary kBinaries[] = {
    {L"mz4_ao_poweron_safe.exe", L"MZ4 AO Power-On Safe", Manifest::kForm},
    {L"mz4ao.exe", L"mz4ao: the form's operations from the command line", Manifest::kConsole},
    {L"zubsim.exe", L"zubsim: looks at and handles the simulated rack", Manifest::kConsole},
    {L"ZUBSDK.dll", L"ZUBSDK.dll: the simulated rack, not the controller maker's library",
     Manifest::kNone},
};

// GoogleTest finds this by argument-dependent lookup and shows the file name for a failing
// parameter. The cast suits ASCII names only.
void PrintTo(const Binary& binary, std::ostream* out) {
  for (const wchar_t* c = binary.file; *c != 0; ++c) *out << static_cast<char>(*c);
}

std::wstring BesideThisTest(const wchar_t* file) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + file;
}

std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
  wchar_t* text = nullptr;
  UINT size = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  // On success the pointer leads into the block, and the return copies the text out. The marker
  // turns an absent string into a readable mismatch.
  if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &size))
    return L"(missing)";
  return text;
}

class BinaryResourcesTest : public testing::TestWithParam<Binary> {};

TEST_P(BinaryResourcesTest, VersionBlockNamesTheFileTheMakerAndTheNotice) {
  const std::wstring path = BesideThisTest(GetParam().file);
  // The size is 0 when the file or its version information cannot be found, so the check below
  // stops the test before anything is read.
  std::vector<BYTE> block(GetFileVersionInfoSizeW(path.c_str(), nullptr));
  ASSERT_FALSE(block.empty()) << "no version block";
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  // The manifest kind doubles as the file type, so a program listed with kNone would be expected
  // to be a DLL.
  const bool dll = GetParam().manifest == Manifest::kNone;
  EXPECT_EQ(fixed->dwFileType, dll ? DWORD{VFT_DLL} : DWORD{VFT_APP});

  EXPECT_EQ(VersionString(block, L"OriginalFilename"), GetParam().file);
  EXPECT_EQ(VersionString(block, L"FileDescription"), GetParam().description);
  EXPECT_EQ(VersionString(block, L"CompanyName"), L"The mz4_ao_poweron_safe developers");
  EXPECT_EQ(VersionString(block, L"LegalCopyright"),
            L"Copyright (c) 2026 The mz4_ao_poweron_safe developers");
  EXPECT_EQ(VersionString(block, L"ProductName"), L"mz4_ao_poweron_safe");
  EXPECT_EQ(VersionString(block, L"FileVersion"), L"1.0.0.1");
}

// A file that cannot be loaded gives a marker, not the empty string that means no manifest.
// Otherwise a missing DLL would pass as one without a manifest.
std::string ManifestOf(const std::wstring& path) {
  // Mapped as data, the binary runs no code and needs none of its imports.
  const HMODULE image = LoadLibraryExW(path.c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (image == nullptr) return "(not loaded)";
  std::string text;
  if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST); found != nullptr) {
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    // The resource's own size sets the length, as no terminator is promised. The copy must come
    // before FreeLibrary unmaps the bytes.
    text.assign(bytes, SizeofResource(image, found));
  }
  FreeLibrary(image);
  return text;
}

TEST_P(BinaryResourcesTest, ManifestStatesTheSystemsTheLevelLongPathsAndForTheFormItsLooksAndDpi) {
  const std::wstring path = BesideThisTest(GetParam().file);
  const std::string manifest = ManifestOf(path);
  if (GetParam().manifest == Manifest::kNone) {
    EXPECT_EQ(manifest, "") << "a DLL takes its program's manifest";
    return;
  }
  // The match is literal, so spacing, quotes and attribute order count.
  const auto holds = [&](const char* entry) { return manifest.find(entry) != std::string::npos; };
  EXPECT_TRUE(holds(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"));
  for (const char* os : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",   // 7
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   // 8
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   // 8.1
                         "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})  // 10 and 11
    EXPECT_TRUE(holds((std::string(R"(<supportedOS Id=")") + os + R"("/>)").c_str())) << os;
  // The test's own pointer size stands for the programs' architecture, so both must be built for
  // the same target.
  EXPECT_TRUE(holds(sizeof(void*) == 8 ? R"(processorArchitecture="amd64")"
                                       : R"(processorArchitecture="x86")"));

  const bool form = GetParam().manifest == Manifest::kForm;
  // Comparing with form checks both ways: a console program that carries one of these entries
  // fails too.
  EXPECT_EQ(holds(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), form);
  EXPECT_EQ(holds(">PerMonitorV2</dpiAwareness>"), form);
  EXPECT_EQ(holds(">true/pm</dpiAware>"), form);

  // The loader's own reading: a manifest it cannot parse, or whose Common Controls it cannot
  // find, makes the program fail to start.
  ACTCTXW context = {};
  context.cbSize = sizeof context;
  // Without this flag lpResourceName is ignored. It names the same resource that ManifestOf reads.
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = path.c_str();
  context.lpResourceName = MAKEINTRESOURCEW(1);
  const HANDLE activation = CreateActCtxW(&context);
  ASSERT_NE(activation, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  // Every program takes paths past MAX_PATH where the system allows them: the setting as the
  // loader reads it, which it finds only under its own namespace.
  wchar_t setting[16] = {};
  SIZE_T length = 0;
  // The query takes the context's handle, so the context need not be activated. If it fails, the
  // zeroed buffer makes the comparison below fail as well.
  EXPECT_TRUE(QueryActCtxSettingsW(0, activation,
                                   L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                   L"longPathAware", setting, std::size(setting), &length))
      << "error " << GetLastError();
  EXPECT_STREQ(setting, L"true");
  ReleaseActCtx(activation);
}

INSTANTIATE_TEST_SUITE_P(Shipped, BinaryResourcesTest, testing::ValuesIn(kBinaries),
                         [](const testing::TestParamInfo<Binary>& shipped) {
                           std::string name;
                           // Test names may not contain a dot, so mz4ao.exe becomes mz4ao. Each
                           // file name needs a dot to end this loop, and the part before it must
                           // be unique.
                           for (const wchar_t* c = shipped.param.file; *c != L'.'; ++c)
                             name += static_cast<char>(*c);
                           return name;
                         });

}  // namespace
