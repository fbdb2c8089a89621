# Shared by the set-up scripts: installs the Debian packages that are missing, and nothing else.

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

install_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    "${SUDO[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# For tests: fails, naming what is missing, where a package they need is not installed. Tests never
# install anything themselves; scripts/test.sh does.
require_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "missing packages: ${missing[*]} (scripts/test.sh installs them)" >&2
    return 1
}

# What building the wizard needs on a fresh Debian 12.
# What building the wizard needs on a fresh Debian 12 (Qt's OpenGL library for the 3D preview; libjpeg as the game decodes JPEG with it;
# libpng only checks our PNG reader in the tests).
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins libzip-dev libgtest-dev fonts-dejavu-core
    fonts-dejavu-extra libjpeg-dev libpng-dev zlib1g-dev libdeflate-dev)
# What building the Debian package needs on top (cpack finds the library dependencies with these).
PACKAGE_PACKAGES=(dpkg-dev file)
