#!/usr/bin/env bash
# Builds the Debian package with CPack and checks its control data and its contents.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v dpkg-deb >/dev/null || fail "dpkg-deb is missing"
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps (dpkg-dev) is missing"
out=$(mktemp -d /tmp/plovex-package-test-XXXXXX)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || fail "cpack: $(cat "$out/cpack.log")"
deb=$(ls "$out"/plovex_*.deb)
[[ $(basename "$deb") == plovex_1.72_amd64.deb || $(basename "$deb") == plovex_1.72_*.deb ]] ||
  fail "named $(basename "$deb")"

info=$(dpkg-deb -I "$deb")
echo "$info"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == plovex ]] || fail "Package"
[[ $(field Version) == 1.72 ]] || fail "Version: $(field Version)"
[[ $(field Section) == sound ]] || fail "Section"
depends=$(field Depends)
for lib in libc6 libstdc++6 libasound2 libgnutls30 libqt6widgets6 libqt6dbus6 libqt6gui6 \
  libqt6core6 qt6-qpa-plugins; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/plovex ./usr/bin/plovex-remote ./usr/bin/plovex-decode \
  ./usr/lib/plovex/plugins/dsp_stereo.so ./usr/lib/plovex/plugins/gen_sleeptimer.so \
  ./usr/share/applications/plovex.desktop ./usr/share/metainfo/org.example.plovex.metainfo.xml \
  ./usr/share/icons/hicolor/256x256/apps/plovex.png ./usr/share/icons/hicolor/16x16/apps/plovex.png \
  ./usr/share/man/man1/plovex.1 ./usr/share/doc/plovex/copyright; do
  grep -q " $f\$" <<<"$contents" || fail "$f is not in the package"
done
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/plovex$' <<<"$contents" || fail "owner or mode of plovex"
grep -q ' ./usr/local' <<<"$contents" && fail "files under /usr/local"
# Stripped: the package holds no debugging sections.
mkdir "$out/x"
dpkg-deb -x "$deb" "$out/x"
if command -v file >/dev/null; then
  file "$out/x/usr/bin/plovex" | grep -q ", stripped" || fail "plovex is not stripped"
fi
echo "package $(basename "$deb"): $(du -k "$deb" | cut -f1) KB"
