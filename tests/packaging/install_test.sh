#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed program as a user meets it.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d /tmp/plovex-install-test-XXXXXX)
player=
cleanup() {
  if [[ -n $player ]]; then kill "$player" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"

for f in bin/plovex bin/plovex-remote bin/plovex-decode \
  lib/plovex/plugins/dsp_stereo.so lib/plovex/plugins/gen_sleeptimer.so \
  share/applications/plovex.desktop share/metainfo/org.example.plovex.metainfo.xml \
  share/man/man1/plovex.1 share/man/man1/plovex-remote.1 share/man/man1/plovex-decode.1 \
  share/doc/plovex/README.md share/doc/plovex/copyright; do
  [[ -f $prefix/$f ]] || fail "$f was not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/plovex.png
  [[ -f $icon ]] || fail "no ${size}x${size} icon"
  if command -v file >/dev/null; then
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon: $(file "$icon")"
  fi
done
for p in plovex plovex-remote plovex-decode; do
  [[ -x $prefix/bin/$p ]] || fail "bin/$p is not executable"
done

# The desktop entry: valid, with the types the player opens and an Exec line that xdg-open and
# gio run (no quotes around a plain program name).
entry=$prefix/share/applications/plovex.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed: the entry is not validated"
fi
grep -qx 'Exec=plovex %F' "$entry" || fail "Exec: $(grep Exec= "$entry")"
grep -qx 'MimeType=audio/mpeg;audio/mp2;audio/flac;audio/x-flac;audio/ogg;audio/x-vorbis+ogg;audio/x-opus+ogg;audio/x-mpegurl;audio/x-scpls;' "$entry" || fail "MimeType"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.example.plovex.metainfo.xml" \
    >"$work/appstream.log" || fail "appstreamcli: $(cat "$work/appstream.log")"
  grep -q '<screenshot' "$prefix/share/metainfo/org.example.plovex.metainfo.xml" || fail "no screenshot"
  grep -q '<release version="1.72"' "$prefix/share/metainfo/org.example.plovex.metainfo.xml" ||
    fail "no release 1.72"
else
  echo "appstreamcli is not installed: the metainfo is not validated"
fi
if command -v man >/dev/null; then
  for p in plovex plovex-remote plovex-decode; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$p.1" 2>"$work/man.err" | grep -q "^NAME" ||
      fail "man $p: $(cat "$work/man.err")"
    [[ ! -s $work/man.err ]] || fail "man $p: $(cat "$work/man.err")"
  done
fi

# The installed player, as a user with folders of their own and nothing of Plovex in them.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$prefix/bin/plovex" --version | grep -qx "Plovex 1.72" || fail "--version"
"$prefix/bin/plovex" --help | grep -q -- "--enqueue" || fail "--help"
listing=$("$prefix/bin/plovex" --list-plugins)
echo "$listing"
grep -qx "  $XDG_DATA_HOME/plovex/plugins (none there)" <<<"$listing" || fail "the user's folder"
grep -qx "  $prefix/lib/plovex/plugins" <<<"$listing" || fail "the bundled folder"
grep -qx "DSP: .*  $prefix/lib/plovex/plugins/dsp_stereo.so" <<<"$listing" || fail "dsp_stereo"
grep -qx "general: $prefix/lib/plovex/plugins/gen_sleeptimer.so" <<<"$listing" || fail "gen_sleeptimer"
grep -q "$build" <<<"$listing" && fail "the build folder was searched"

# It runs from the prefix (the terminal front end), answers its remote, and its first run writes
# its files in the user's configuration folder, none beside the program.
"$prefix/bin/plovex" --console </dev/null >"$work/player.log" 2>&1 &
player=$!
for _ in $(seq 200); do
  [[ $("$prefix/bin/plovex-remote" version 2>/dev/null) == 5890 ]] && break
  sleep 0.05
done
[[ $("$prefix/bin/plovex-remote" version) == 5890 ]] || fail "the player did not come up: $(cat "$work/player.log")"
[[ $("$prefix/bin/plovex-remote" identity "$prefix/bin/plovex") == 0 ]] || fail "identity"
"$prefix/bin/plovex-remote" command exit >/dev/null
wait "$player" || fail "the player ended with $?: $(cat "$work/player.log")"
player=
[[ -f $XDG_CONFIG_HOME/plovex/Plovex.cf ]] || fail "no configuration in $XDG_CONFIG_HOME/plovex"
[[ -f $XDG_CONFIG_HOME/plovex/Plovex.pl ]] || fail "no saved playlist in $XDG_CONFIG_HOME/plovex"
ls "$prefix/bin" | grep -qv '^plovex' && fail "files beside the program: $(ls "$prefix/bin")"
echo "installed into $prefix: every file in place"
