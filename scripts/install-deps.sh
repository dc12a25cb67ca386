#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vorn need; only what is
# missing, with sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev
  binutils
  qt6-base-dev fonts-liberation  # the window; Liberation Mono stands in for "Courier New"
  poppler-utils  # the printing tests read the printed PDF files back
  clang libclang-rt-14-dev llvm  # the sanitizer suite and the fuzz targets
  dpkg-dev file  # the Debian package (cpack finds its dependencies with dpkg-shlibdeps)
  desktop-file-utils shared-mime-info groff-base lintian  # the package test: entry, MIME type, manuals, Debian's checker
  python3  # builder/data/interpreter_table.py, which the ROM tests run
  xvfb openbox xdotool xclip imagemagick x11-utils  # the desktop tests: X server, window manager, XTest, clipboard, screenshots
  nlohmann-json3-dev  # vorn-lsp's messages
  neovim  # the editor tests: the Vim syntax file and the language server's client in headless Neovim
  libxcb1-dev libxcb-shm0-dev  # the editor draws on its own X window through Qt's connection, from shared memory
  libx11-dev libxdamage-dev libxtst-dev  # bench/x_repaint_bench: keys in through XTest, repaints seen through X Damage
  xterm vim  # the terminal editor x_repaint_bench compares with
  lua5.4  # bench/sim_bench times the simulated fib(27) against the same function in Lua
)

# The TextMate grammar test installs VS Code's tokenizer libraries with npm; a
# Node.js that came from elsewhere is kept.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
