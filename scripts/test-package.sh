#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), installs it into this system with apt-get,
# checks what it installs and that both programs run from it, then purges it and checks that
# none of its files is left. The package is purged also when a check fails. Needs root or
# sudo, a system where the brantle package is not installed, and no display (the desktop
# program runs in a private headless session).
#
#   bash scripts/test-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }
installed() { dpkg-query -W -f='${db:Status-Status}' brantle 2>/dev/null | grep -qx installed; }

if installed; then
  echo "test-package: the brantle package is installed already; purge it first" >&2
  exit 1
fi

# The checks' own tools: the two validators and the manual page formatter.
apt_get install --no-install-recommends appstream desktop-file-utils groff-base man-db bsdextrautils

bash scripts/package.sh
package=$(ls "$PWD"/build/package/brantle_*.deb)

failures=0
fail() {
  echo "test-package: FAILED: $*" >&2
  failures=$((failures + 1))
}
expect_equal() {  # WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] || fail "$1: got \"$2\", expected \"$3\""
}

work=$(mktemp -d "${TMPDIR:-/tmp}/brantle-package.XXXXXX")
cleanup() {
  local status=$?
  trap - EXIT
  if installed; then apt_get purge brantle >/dev/null || status=1; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# What the package holds; its folders that do not exist yet must go again on purge.
dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' >"$work/contents"
while read -r path; do
  [ -e "$path" ] || echo "$path"
done <"$work/contents" >"$work/new-paths"

echo "== installing $package"
apt_get install "$package"
version=$(dpkg-query -W -f='${Version}' brantle)

echo "== installed files"
app=org.brantle.Brantle
for path in /usr/bin/brantle /usr/bin/brantle-cli \
  /usr/share/applications/$app.desktop \
  /usr/share/icons/hicolor/scalable/apps/$app.svg \
  /usr/share/metainfo/$app.metainfo.xml \
  /usr/share/man/man1/brantle.1.gz /usr/share/man/man1/brantle-cli.1.gz \
  /usr/share/bash-completion/completions/brantle-cli \
  /usr/share/zsh/vendor-completions/_brantle-cli; do
  [ -s "$path" ] || fail "$path is missing or empty"
done
for size in 48 64 128; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/$app.png
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a $size px PNG"
done
depends=$(dpkg-query -W -f='${Depends}' brantle)
for dependency in at-spi2-core fonts-wqy-microhei qt6-qpa-plugins libqt6widgets6 libatspi2.0-0 libicu72; do
  [[ ", $depends" == *", $dependency"* || "$depends" == *"| $dependency"* ]] ||
    fail "no dependency on $dependency in: $depends"
done

echo "== validators"
desktop-file-validate /usr/share/applications/$app.desktop || fail "desktop-file-validate"
appstreamcli validate --strict --no-net /usr/share/metainfo/$app.metainfo.xml || fail "appstreamcli validate"
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' /usr/share/metainfo/$app.metainfo.xml)
expect_equal "metainfo release" "$metainfo_version" "$version"
# Its screenshots are the images the screenshot test writes: NAME-light.png or NAME-dark.png.
for image in $(sed -n 's|.*<image[^>]*>.*/\([^/]*\)\.png</image>.*|\1|p' /usr/share/metainfo/$app.metainfo.xml); do
  grep -q "QStringLiteral(\"${image%-*}\") + suffix" tests/desktop/ScreenshotTests.cpp ||
    fail "the screenshot test makes no image $image.png"
done

echo "== programs"
expect_equal "brantle-cli --version" "$(/usr/bin/brantle-cli --version)" "brantle-cli $version"
# Needs no display.
expect_equal "brantle --version" "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/brantle --version)" "brantle $version"
/usr/bin/brantle-cli --help >"$work/help" || fail "brantle-cli --help"
commands=$(sed -n '/^commands:/,/^$/s/^  \([a-z-]*\) .*/\1/p' "$work/help")
[ -n "$commands" ] || fail "brantle-cli --help lists no commands"

# A journal of two days; check reads it, then finds the truncated copy of one day.
fixture=tests/package/journal
expect_equal "check" "$(/usr/bin/brantle-cli --data-directory "$fixture" check)" \
  "每日文件 2 个，记录 2 条，无法读取的文件 0 个。"
cp -r "$fixture" "$work/damaged"
truncate -s -40 "$work/damaged/Daily/2024-03-31.md"
status=0
/usr/bin/brantle-cli --data-directory "$work/damaged" check >"$work/check" || status=$?
expect_equal "check exit status on a truncated file" "$status" 1
grep -q '^无法读取 2024-03-31.md：' "$work/check" || fail "check does not name the truncated file: $(cat "$work/check")"

echo "== manual pages"
for page in brantle brantle-cli; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l /usr/share/man/man1/$page.1.gz 2>"$work/warnings" |
    col -bx >"$work/$page.txt"
  [ ! -s "$work/warnings" ] || fail "man -l $page.1 warns: $(cat "$work/warnings")"
  zcat /usr/share/man/man1/$page.1.gz | groff -k -Tutf8 -man -ww -z 2>"$work/warnings"
  [ ! -s "$work/warnings" ] || fail "groff -ww $page.1 warns: $(cat "$work/warnings")"
  for section in SYNOPSIS OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
    grep -q "^$section" "$work/$page.txt" || fail "$page(1) has no $section section"
  done
done
# An option is described where a rendered page has it as an entry's tag.
described() { grep -qE -- "^ {7}$1([ ,]|\$)" "$work/$2.txt"; }
# Every command and every option brantle-cli knows is in its manual page and completion.
for command in $commands; do
  grep -q "^   $command\$" "$work/brantle-cli.txt" || fail "brantle-cli(1) does not describe $command"
  grep -q "^    \[$command\]=" /usr/share/bash-completion/completions/brantle-cli ||
    fail "the bash completion does not know $command"
  grep -q "'$command:" /usr/share/zsh/vendor-completions/_brantle-cli || fail "the zsh completion does not know $command"
  for option in $(/usr/bin/brantle-cli "$command" --help | sed -n '1,/^$/p' | grep -o -- '--[a-z-]*' | sort -u); do
    described "$option" brantle-cli || fail "brantle-cli(1) does not describe $command $option"
    [ "$option" = --data-directory ] ||
      bash -c '. "$1"; [[ " ${_brantle_cli_command_options[$2]} " == *" $3 "* ]]' _ \
        /usr/share/bash-completion/completions/brantle-cli "$command" "$option" ||
      fail "the bash completion does not offer $command $option"
    grep -qF -- "'$option[" /usr/share/zsh/vendor-completions/_brantle-cli ||
      fail "the zsh completion does not offer $command $option"
  done
done
for option in $(/usr/bin/brantle --help | grep -o -- '--[a-z-]*' | sort -u); do
  described "$option" brantle || fail "brantle(1) does not describe $option"
done

echo "== bash completion"
# LINE (completed at its end) | words every one of which must be offered
while IFS='|' read -r line expected; do
  offered=$(bash -c '. /usr/share/bash-completion/completions/brantle-cli
    read -r -a COMP_WORDS <<<"$1"; [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _brantle_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$line")
  for word in $expected; do
    grep -qx -- "$word" <<<"$offered" || fail "completing \"$line\" does not offer $word (offered: $(echo $offered))"
  done
done <<EOF_CASES
brantle-cli |$(echo $commands)
brantle-cli ex|export
brantle-cli --|--data-directory --help --version
brantle-cli export --|--from --to --app --query --jsonl --output --help
brantle-cli stats --a|--all
brantle-cli --data-directory $fixture export --from |$(date +%F) 2024-03-30 2024-03-31
brantle-cli --data-directory $fixture export --to 2024-03-3|2024-03-30 2024-03-31
brantle-cli --data-directory $fixture search --app |org.gnome.TextEditor
brantle-cli replay tests/package/|tests/package/journal
EOF_CASES

echo "== desktop program"
# It runs as a user would, with a home of its own, until its window is on screen; SIGTERM
# must then end it normally.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  scripts/headless-session.sh bash -c '
    /usr/bin/brantle --demo 2>"$1" &
    pid=$!
    if ! timeout 60 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null; then
      echo "no window of brantle --demo appeared" >&2
      kill -KILL "$pid" 2>/dev/null
      exit 1
    fi
    kill -TERM "$pid"
    wait "$pid"' _ "$work/brantle.log" ||
  fail "brantle --demo under Xvfb: $(cat "$work/brantle.log")"

echo "== purge"
apt_get purge brantle
installed && fail "brantle is still installed after purge"
while read -r path; do
  [ -d "$path" ] && continue
  [ ! -e "$path" ] || fail "$path is left after purge"
done <"$work/contents"
while read -r path; do
  [ ! -e "$path" ] || fail "the folder $path is left after purge"
done <"$work/new-paths"

if [ "$failures" -gt 0 ]; then
  echo "test-package: $failures check(s) failed" >&2
  exit 1
fi
echo "test-package: all checks passed for brantle $version"
