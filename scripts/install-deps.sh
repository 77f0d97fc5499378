#!/usr/bin/env bash
# Installs every Debian package Brantle needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # libraries of the engine
  libicu-dev nlohmann-json3-dev
  # checking that a journal's bytes are UTF-8 at memory speed
  libsimdjson-dev
  # checksums of the journal a save that rewrites a file's end keeps until it is done
  zlib1g-dev
  # the desktop program: Qt 6 widgets, SVG icons, D-Bus, and a font with Chinese glyphs
  qt6-base-dev qt6-svg-dev libgl-dev fonts-wqy-microhei
  # Qt's own texts (context menus, standard buttons, the file dialog) in Chinese
  qt6-translations-l10n
  # capture through the accessibility interface, key and click watching on X11
  libatspi2.0-dev at-spi2-core libglib2.0-dev libx11-dev libxcb1-dev libxi-dev libxtst-dev dbus
  # tests, fuzzing and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev
  # the command-line benchmarks compare against ripgrep
  ripgrep
  # a headless desktop session for the desktop tests (xmodmap and xset give typed characters
  # keys of their own), and the GTK test application
  xvfb xauth x11-utils x11-xserver-utils xdotool xclip libgtk-3-dev
  # real browsers for the private-window test, under a window manager that activates windows
  openbox firefox-esr chromium
  # real terminals and password dialogs (zenity's, GTK 3) whose typing must never be recorded
  xterm lxterminal zenity
  # a headless Wayland compositor (sway), typing there (wtype), and Qt 6 on Wayland
  sway wtype qt6-wayland
  # real editors: one with two desktop entries for one executable (the exclusion test and the
  # ways of pasting), and a GTK 4 one
  mousepad gnome-text-editor
  # a real word processor and a real mail client's compose window, whose documents are each one
  # editable container of paragraphs
  libreoffice-writer libreoffice-gtk3 thunderbird
  # a real input method composing Chinese (pinyin) for GTK 3 and Qt 6 applications
  fcitx5 fcitx5-chinese-addons fcitx5-frontend-gtk3 fcitx5-frontend-qt6
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${packages[@]}"
