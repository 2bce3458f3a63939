#!/usr/bin/env bash
# install_check.sh BUILD_DIR: installs into a temporary prefix and runs the installed program
# from another folder, without ZORBEL_ASSET_DIR: it must draw what the build's program draws,
# from the installed art (a picture taken away from there changes its frame).
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null

shot() {  # shot PROGRAM OUT.png: the menu after the loading screen, as a headless frame
  rm -rf "$tmp/data"
  printf 'wait 4400\nscreenshot %s\n' "$2" |
    (cd / && env -u ZORBEL_ASSET_DIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
      "$1" --headless --epoch 1700000000 --data "$tmp/data" --script - >/dev/null 2>"$tmp/err")
  [ -s "$2" ] || { echo "no screenshot from $1:"; cat "$tmp/err"; exit 1; }
}

for f in bin/zorbel share/zorbel/Harrowprint.ttf share/zorbel/Harrowprint-OFL.txt share/zorbel/icon.png \
         share/applications/com.tarnwick.Zorbel.desktop share/metainfo/com.tarnwick.Zorbel.metainfo.xml \
         share/icons/hicolor/16x16/apps/zorbel.png share/icons/hicolor/512x512/apps/zorbel.png \
         share/icons/hicolor/scalable/apps/zorbel.svg share/man/man6/zorbel.6.gz \
         share/doc/zorbel/copyright share/doc/zorbel/changelog.gz; do
  [ -e "$tmp/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

# The manual page names every option that --help names.
zcat "$tmp/prefix/share/man/man6/zorbel.6.gz" | sed 's/\\-/-/g' >"$tmp/man.txt"
for opt in $("$tmp/prefix/bin/zorbel" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$opt" "$tmp/man.txt" || { echo "the manual page does not name $opt"; exit 1; }
done

shot "$build/zorbel" "$tmp/built.png"
shot "$tmp/prefix/bin/zorbel" "$tmp/installed.png"
if grep -q "no game assets\|cannot" "$tmp/err"; then echo "the installed program said:"; cat "$tmp/err"; exit 1; fi
cmp -s "$tmp/built.png" "$tmp/installed.png" || { echo "the installed program draws another frame"; exit 1; }

rm "$tmp/prefix/share/zorbel/"background*.png
shot "$tmp/prefix/bin/zorbel" "$tmp/without.png"
if cmp -s "$tmp/built.png" "$tmp/without.png"; then
  echo "the installed program did not read its art from share/zorbel"
  exit 1
fi
echo "installed program runs from / with its own art"
