#!/usr/bin/env bash
# On a new Debian 12 machine (as root): builds the package, takes away again everything the build
# installed, installs the package with apt-get (which brings only what it depends on), starts the
# installed program once without a display, and removes the package.
#   usage: bash scripts/package-check.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
apt-mark showmanual | sort > /tmp/package-check.before
bash "$here/scripts/dev.sh" package
deb=$(ls "$here"/build-package/shutter-calc_*.deb)
cp "$deb" /tmp/
deb=/tmp/$(basename "$deb")
# Back to the packages the machine had: the build's tools and libraries are not what a shop PC has.
apt-mark showmanual | sort > /tmp/package-check.after
added=$(comm -13 /tmp/package-check.before /tmp/package-check.after)
[ -z "$added" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $added >/dev/null
DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -q >/dev/null
echo "== installing $deb on the machine without the build's packages"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" | tail -3
shutter-calc --version
shutter-dbtool --version
man -w shutter-dbtool >/dev/null 2>&1 || [ -f /usr/share/man/man1/shutter-dbtool.1.gz ]
home=$(mktemp -d)
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen \
    SHUTTER_STARTUP_EXIT=1 timeout 60 shutter-calc
echo "== the installed program started; its data folder: $(ls -d "$home"/data/*/BD)"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q shutter-calc | tail -1
for f in /usr/bin/shutter-calc /usr/bin/shutter-dbtool /usr/share/shutter-calc; do
    [ ! -e "$f" ] || { echo "still there after remove: $f" >&2; exit 1; }
done
ls -d "$home"/data/*/BD >/dev/null
echo "== removed; the user's data folder stays"
rm -rf "$home"
