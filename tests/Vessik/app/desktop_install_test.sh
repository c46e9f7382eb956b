#!/usr/bin/env bash
# The app as the desktop sees it once installed: `cmake --install` into a temporary prefix, the
# launcher and the metainfo through the distribution's own checkers, and the icon the launcher
# names found where an icon theme looks for it, at every size and scalable.
#
#   desktop_install_test.sh BUILD_DIR ID SIDE...
set -euo pipefail
build=${1:?usage: desktop_install_test.sh BUILD_DIR ID SIDE...}
id=${2:?usage: desktop_install_test.sh BUILD_DIR ID SIDE...}
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "desktop_install_test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share

entry=$share/applications/$id.desktop
[ -f "$entry" ] || fail "no launcher at share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
metainfo=$share/metainfo/$id.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo at share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >/dev/null ||
  fail "appstreamcli refused it: $(appstreamcli validate --no-net "$metainfo" 2>&1)"

key() { sed -n "s/^$1=//p" "$entry"; }
# The program the launcher starts is the one installed in bin/.
[ "$(key Exec)" = vessik ] || fail "Exec is '$(key Exec)'"
[ -x "$prefix/bin/vessik" ] || fail "no bin/vessik"
# The running windows' class (the application name) and the launcher's agree.
[ "$(key StartupWMClass)" = Vessik ] || fail "StartupWMClass is '$(key StartupWMClass)'"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"

# The icon: by the launcher's name, in each folder of the hicolor theme, and each of those folders
# one the theme lists (a lookup only searches listed folders).
icon=$(key Icon)
[ "$icon" = "$id" ] || fail "Icon is '$icon', not the app's id"
index=/usr/share/icons/hicolor/index.theme
directories=$(sed -n 's/^Directories=//p' "$index" | tr ',' '\n')
listed() { grep -qx "$1" <<<"$directories" || fail "hicolor does not list $1 ($index)"; }
svg=$share/icons/hicolor/scalable/apps/$icon.svg
listed scalable/apps
grep -q "<svg" "$svg" || fail "no SVG at $svg"
for side in "$@"; do
  png=$share/icons/hicolor/${side}x${side}/apps/$icon.png
  listed "${side}x${side}/apps"
  [ -f "$png" ] || fail "no icon at ${side}x${side}"
  # The PNG's own width and height (IHDR, bytes 16 to 23, big-endian).
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$width $height" = "$side $side" ] || fail "the ${side}x${side} icon is ${width}x${height}"
done
echo "desktop_install_test: $id installs a launcher, metainfo and icon the checkers accept"
