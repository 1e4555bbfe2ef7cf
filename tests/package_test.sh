#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks its metadata and files, runs lintian
# on it, installs it with dpkg into a root of the test's own, where a stand-in library registered
# with the alternatives system must outlive a reinstall, an upgrade and the package's removal,
# and starts the program from its desktop entry there.
# Usage: package_test.sh BUILD_DIR SWAP_DIR
set -euo pipefail
build=$1 swap=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/out/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then fail "cpack made ${#debs[@]} packages"; fi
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
    "/usr/lib/$arch_dir/mz4_ao_poweron_safe/simulated/libzubsdk.so.1" \
    /usr/share/applications/mz4_ao_poweron_safe.desktop \
    /usr/share/metainfo/org.example.mz4_ao_poweron_safe.metainfo.xml \
    /usr/share/man/man1/mz4_ao_poweron_safe.1.gz \
    /usr/share/doc/mz4-ao-poweron-safe/copyright \
    /usr/share/doc/mz4-ao-poweron-safe/changelog.gz \
    /usr/share/icons/hicolor/scalable/apps/mz4_ao_poweron_safe.svg \
    /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/mz4_ao_poweron_safe.png \
    /usr/share/bash-completion/completions/{mz4ao,zubsim}; do
  grep -qx "$file" "$work/files" || fail "not in the package: $file"
done
! grep -E '^/usr/share/man/.*[^z]$' "$work/files" | grep -v '/$' || fail "uncompressed manual pages"
! grep -E "^/usr/lib/($arch_dir/)?libzubsdk" "$work/files" || fail "a system-wide libzubsdk"
# The name the programs load belongs to the alternatives system, not to the package.
private=/usr/lib/$arch_dir/mz4_ao_poweron_safe
link=$private/libzubsdk.so.1
simulated=$private/simulated/libzubsdk.so.1
! grep -qx "$link" "$work/files" || fail "the package ships $link, which the alternatives manage"

lintian --pedantic --display-info --fail-on error "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
  { cat "$work/lintian.log" "$work/lintian.err" >&2; fail "lintian reports errors"; }
echo "lintian: $(grep -c . "$work/lintian.log" || true) tags"
cat "$work/lintian.log"
# Every binary carries Debian's hardening, pedantic tags included.
! grep -q 'hardening-' "$work/lintian.log" || fail "lintian reports missing hardening"

# Installed by dpkg into a root of the test's own (its maintainer scripts run there, outside a
# chroot, with DPKG_ROOT pointing update-alternatives at it): nothing reaches the machine's own
# packages or alternatives.
root=$work/root
mkdir -p "$root"/var/lib/dpkg/{info,updates,alternatives} "$root"/etc/alternatives "$root/var/log"
touch "$root/var/lib/dpkg/status"
in_root() { "$@" >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "$* failed"; }; }
install_package() { in_root dpkg --root="$root" --force-script-chrootless --force-depends -i "$1"; }
alternative=mz4_ao_poweron_safe-libzubsdk
# Whole before anything reads it: grep -q stopping early must not fail the query's pipe.
query() {
  local out
  out=$(update-alternatives --root "$root" --query "$alternative" 2>/dev/null) || true
  printf '%s\n' "$out"
}
registered() { grep -qx "$1" <<<"$(query)"; }
# The file a name leads to inside the root, its links followed as the loader there would.
resolve() {
  local path=$1 target
  for _ in $(seq 10); do
    [[ -L "$root$path" ]] || break
    target=$(readlink "$root$path")
    [[ "$target" == /* ]] || target=$(dirname "$path")/$target
    path=$target
  done
  echo "$path"
}
# expect_library FILE MODE: the link leads to FILE (through its own links), chosen in MODE.
expect_library() {
  [[ "$(resolve "$link")" == "$(resolve "$1")" && -f "$root$(resolve "$1")" ]] ||
    fail "$link leads to $(resolve "$link"), not to $1; $(query)"
  registered "Status: $2" || fail "the alternative is not in $2 mode: $(query)"
}

install_package "$deb"
expect_library "$simulated" auto
registered "Alternative: $simulated" || fail "the simulated rack is not registered: $(query)"

# The user's own library, registered as docs/design.md says (here with --root), at a higher
# priority than the simulation's.
standin=/opt/maker/lib/libzubsdk.so.1
mkdir -p "$root/opt/maker/lib"
cp "$swap/libzubsdk.so.1" "$root$standin"
in_root update-alternatives --root "$root" --install "$link" "$alternative" "$standin" 50
expect_library "$standin" auto

# apt-get install --reinstall comes down to dpkg -i of the same package; an upgrade to a newer
# version runs the old prerm and the new postinst as well.
install_package "$deb"
expect_library "$standin" auto
newer=$work/newer
dpkg-deb -R "$deb" "$newer"
sed -i 's/^Version: .*/&+1/' "$newer/DEBIAN/control"
dpkg-deb -b "$newer" "$work/newer.deb" >/dev/null
install_package "$work/newer.deb"
expect_library "$standin" auto
registered "Alternative: $simulated" || fail "the upgrade dropped the simulated rack: $(query)"
# Every file as the package left it: the user's choice lives outside the package's files.
changed=$(dpkg --root="$root" --verify mz4-ao-poweron-safe 2>&1) || fail "dpkg --verify: $changed"
[[ -z "$changed" ]] || fail "dpkg --verify: $changed"

# The installed programs load what the alternative chose and say so; the loader here follows
# the root's links through LD_LIBRARY_PATH, as it would inside the root.
program_env=(env LD_LIBRARY_PATH="$(dirname "$root$(resolve "$link")")")
version=$("${program_env[@]}" "$root/usr/bin/mz4ao" --version)
[[ "$version" == *"I/O library: $root$standin (not the simulated rack)" ]] ||
  fail "mz4ao --version with the stand-in chosen: $version"
export ZUBSIM_RACK="$work/rack.toml"  # a rack of the test's own
[[ "$("${program_env[@]}" "$root/usr/bin/mz4ao" read-ao)" == "slot 3 channel 1: Read AO: 42.0000" ]] ||
  fail "mz4ao does not read the stand-in"

# Back to the simulation by hand, then started from its desktop entry: the form stays open.
in_root update-alternatives --root "$root" --set "$alternative" "$simulated"
expect_library "$simulated" manual
program_env=(env LD_LIBRARY_PATH="$(dirname "$root$(resolve "$link")")")
version=$("${program_env[@]}" "$root/usr/bin/mz4_ao_poweron_safe" --version)
[[ "$version" == *"I/O library: $root$private/simulated/libzubsdk.so.1.0.0 (the simulated rack)" ]] ||
  fail "mz4_ao_poweron_safe --version with the simulation chosen: $version"
entry=$root/usr/share/applications/mz4_ao_poweron_safe.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ]] || fail "no icon named $icon"
mkdir "$work/home"
status=0
(cd "$work/home" && HOME="$work/home" PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen \
  timeout 3 "${program_env[@]}" sh -c "$exec_line" >"$work/stdout" 2>"$work/stderr") || status=$?
[[ $status -eq 124 ]] || { cat "$work/stderr" >&2; fail "started from its desktop entry, the program ended with $status"; }
# With a display named but gone, it says so in one line and ends with 1, before Qt starts.
stale=179
while [[ -e /tmp/.X$stale-lock || -e /tmp/.X11-unix/X$stale ]]; do stale=$((stale + 1)); done
status=0
said=$(cd "$work/home" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
  HOME="$work/home" PATH="$root/usr/bin:$PATH" DISPLAY=":$stale" \
  timeout 10 "${program_env[@]}" sh -c "$exec_line" 2>&1) || status=$?
[[ $status -eq 1 && "$said" == "mz4_ao_poweron_safe: no display: X11 (:$stale): the display cannot be opened: no X server runs there (no socket /tmp/.X11-unix/X$stale); Wayland: WAYLAND_DISPLAY is not set" ]] ||
  fail "from its desktop entry with a stale DISPLAY, the program ended with $status, saying: $said"

# Removed, the package withdraws the simulation; the user's library stays registered and chosen.
in_root dpkg --root="$root" --force-script-chrootless --remove mz4-ao-poweron-safe
registered "Alternative: $simulated" && fail "the simulated rack is still registered: $(query)"
expect_library "$standin" auto
echo "package_test: every check passed"
