#!/usr/bin/env bash
# Proves the Debian package on a clean Debian 12: builds it (scripts/package.sh), makes a
# minimal Debian 12 root with debootstrap, installs the package there with its dependencies,
# then, as a normal user without a display: starts the configurator (which makes the user's
# data folder and keeps the shipped German texts it was told to use), puts a project into
# the user's PROJECTS, checks it, builds and inspects its images with vaduvizu-cli, writes
# the configuration into a simulated device with the updater, and finally purges the package
# and checks that none of its files is left. Takes several minutes; not part of the tests.
# As root. The Debian mirror is the one this machine's apt takes bookworm's main packages from;
# MIRROR overrides it. KEEP_ROOT=1 keeps the root folder.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
mirror=${MIRROR:-$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm' \
    'Component: main' 'Identifier: Packages' 2>/dev/null | head -n1)}
if [ -z "$mirror" ]; then
    echo "This machine's apt has no source of bookworm's main packages: set MIRROR." >&2
    exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Run this as root: it makes a Debian root with debootstrap and chroots into it." >&2
    exit 1
fi
if ! command -v debootstrap >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends debootstrap >/dev/null
fi

scripts/package.sh
package=$(ls build-deb/vaduvizu_*_amd64.deb)

root=$(mktemp -d /var/tmp/vaduvizu-root.XXXXXX)
chmod 755 "$root" # the root folder of the new system, open to its users
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    [ "${KEEP_ROOT:-0}" = 1 ] || rm -rf "$root"
}
trap cleanup EXIT
echo "== debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -20 "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

echo "== install $package"
cp "$package" "$root/tmp/vaduvizu.deb"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    /tmp/vaduvizu.deb >/dev/null
in_root dpkg -L vaduvizu >"$root/tmp/package-files"
mkdir -p "$root/tmp/fixture"
cp tests/data/projects/valid/ParGen.xml tests/data/projects/valid/LoRaWAN_SetAccess.xml \
    "$root/tmp/fixture/"
in_root useradd --create-home --shell /bin/sh ann

echo "== as the user ann, without a display"
cat >"$root/tmp/as-user.sh" <<'USER'
set -eu
data=$HOME/.local/share/vaduvizu
mkdir -p "$data"
printf '<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>' \
    >"$data/Vaduvizu.xml"
# The configurator starts, makes the user's folders, and writes its settings when ended.
status=0
QT_QPA_PLATFORM=offscreen timeout -s TERM 5 vaduvizu >/dev/null 2>&1 || status=$?
[ "$status" = 124 ] || { echo "the configurator ended early with $status"; exit 1; }
ls "$data"
grep -q '<language>Deutsch</language>' "$data/Vaduvizu.xml" ||
    { echo "the shipped German texts were not found"; exit 1; }
[ ! -e /usr/lib/vaduvizu/Vaduvizu.xml ] || { echo "settings beside the programs"; exit 1; }

project=$data/PROJECTS/Plant
mkdir -p "$project/bin"
cp /tmp/fixture/ParGen.xml /tmp/fixture/LoRaWAN_SetAccess.xml "$project/"
vaduvizu-cli check "$project"
vaduvizu-cli build "$project"
vaduvizu-cli inspect "$project" | head -5
ls -l "$project/bin"

# The configuration into a simulated device on a loopback address of its own.
vaduvizu-devsim --bind 127.0.13.13 --memory-dir /tmp/device >/tmp/devsim.log 2>&1 &
devsim=$!
sleep 1
vaduvizu-cli job --app-folder "$data" --project "$project" --ip 127.0.13.13 --option 2 \
    --read-back 1
/usr/lib/vaduvizu/Ethernet_Update --console "$data/Ethernet_Update.xml" | tail -1
kill -TERM "$devsim"
wait "$devsim"
cmp /tmp/device/00007000.bin "$project/bin/bank1.bin"
cmp /tmp/device/00080000.bin "$project/bin/bank2.bin"
echo "the device holds both images"
USER
in_root runuser -u ann -- env HOME=/home/ann sh /tmp/as-user.sh

echo "== purge"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vaduvizu >/dev/null
left=0
while read -r path; do
    case "$path" in /. | /usr | /usr/bin | /usr/lib | /usr/share | /usr/share/*/ ) continue ;; esac
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then
        # Folders that other packages share stay.
        if [ -d "$root$path" ] && [ -n "$(ls -A "$root$path")" ]; then continue; fi
        echo "left after purge: $path"
        left=1
    fi
done <"$root/tmp/package-files"
[ "$left" = 0 ] || exit 1
[ ! -e "$root/usr/lib/vaduvizu" ] && [ ! -e "$root/usr/share/vaduvizu" ]
echo "the package removed cleanly; the user's data stay in /home/ann/.local/share/vaduvizu"
echo "== proven in $(($(date +%s) - start)) s; package $(du -k "$package" | cut -f1) KiB"
