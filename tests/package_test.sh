#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks its metadata and files, runs lintian
# on it, and starts the program from its desktop entry in the unpacked tree.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/out/*.deb)
((${#debs[@]} == 1)) && [[ -f "${debs[0]}" ]] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
field() { dpkg-deb --field "$deb" "$1"; }

[[ "$(field Package)" == mz4-ao-poweron-safe ]] || fail "package name $(field Package)"
[[ "$(field Version)" == 1.0.0.1 ]] || fail "version $(field Version)"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "architecture"
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "no maintainer or description"
# Library packages as dpkg-shlibdeps names them, with their versions, and the X11 plugin.
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
grep -q '(>= ' <<<"$depends" || fail "no versioned library dependencies: $depends"
! grep -q libzubsdk <<<"$names" || fail "depends on a libzubsdk package: $depends"

# Our files; other programs' files may come along.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' >"$work/files"
arch_dir=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in /usr/bin/mz4_ao_poweron_safe \
    "/usr/lib/$arch_dir/mz4_ao_poweron_safe/libzubsdk.so.1" \
    /usr/share/applications/mz4_ao_poweron_safe.desktop \
    /usr/share/metainfo/org.example.mz4_ao_poweron_safe.metainfo.xml \
    /usr/share/man/man1/mz4_ao_poweron_safe.1.gz \
    /usr/share/doc/mz4-ao-poweron-safe/copyright \
    /usr/share/doc/mz4-ao-poweron-safe/changelog.gz \
    /usr/share/icons/hicolor/scalable/apps/mz4_ao_poweron_safe.svg \
    /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/mz4_ao_poweron_safe.png; do
  grep -qx "$file" "$work/files" || fail "not in the package: $file"
done
! grep -E '^/usr/share/man/.*[^z]$' "$work/files" | grep -v '/$' || fail "uncompressed manual pages"
! grep -E "^/usr/lib/($arch_dir/)?libzubsdk" "$work/files" || fail "a system-wide libzubsdk"

lintian --pedantic --display-info --fail-on error "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
  { cat "$work/lintian.log" "$work/lintian.err" >&2; fail "lintian reports errors"; }
echo "lintian: $(grep -c . "$work/lintian.log" || true) tags"
cat "$work/lintian.log"
# Every binary carries Debian's hardening, pedantic tags included.
! grep -q 'hardening-' "$work/lintian.log" || fail "lintian reports missing hardening"

# Unpacked as dpkg would install it: the desktop entry starts the program, which finds its
# private library and keeps its form open until stopped.
root=$work/root
dpkg -x "$deb" "$root"
entry=$root/usr/share/applications/mz4_ao_poweron_safe.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ]] || fail "no icon named $icon"
program=$root/usr/bin/${exec_line%% *}
resolved=$(ldd "$program" | awk '$1 == "libzubsdk.so.1" {print $3}')
[[ "$(realpath "$resolved")" == "$(realpath "$root/usr/lib/$arch_dir/mz4_ao_poweron_safe/libzubsdk.so.1")" ]] ||
  fail "the unpacked program loads libzubsdk from ${resolved:-nowhere}"
mkdir "$work/home"
export ZUBSIM_RACK="$work/rack.toml"  # a rack of the test's own
status=0
(cd "$work/home" && HOME="$work/home" PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen \
  timeout 3 sh -c "$exec_line" >"$work/stdout" 2>"$work/stderr") || status=$?
[[ $status -eq 124 ]] || { cat "$work/stderr" >&2; fail "started from its desktop entry, the program ended with $status"; }
echo "package_test: every check passed"
