#!/usr/bin/env bash
# Builds the Debian package build-deb/vaduvizu_<version>_amd64.deb and checks it with lintian.
# As root on Debian 12: installs what building and checking need.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if ! command -v lintian >/dev/null || ! command -v dpkg-shlibdeps >/dev/null ||
    ! command -v ninja >/dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "lintian, dpkg-dev or ninja-build is missing; run this as root or install them first." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends lintian dpkg-dev \
        ninja-build >/dev/null
fi

cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVADUVIZU_PACKAGE_LAYOUT=ON \
    >/dev/null
cmake --build build-deb -j"$(nproc)" --target vaduvizu vaduvizu-cli Ethernet_Update \
    vaduvizu-devsim vaduvizu_package_docs
(cd build-deb && cpack -G DEB >/dev/null)
package=$(ls build-deb/vaduvizu_*_amd64.deb)
echo "Package: $package ($(du -k "$package" | cut -f1) KiB)"
# Errors fail the script; warnings are shown.
lintian --fail-on error "$package"
echo "lintian: no error"
