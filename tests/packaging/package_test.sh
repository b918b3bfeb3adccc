#!/usr/bin/env bash
# The Debian package as an operator meets it: made from the programs this
# build holds, checked by lintian, installed on this machine with apt-get,
# run headless by a normal user and played by ffprobe and ffmpeg, then
# purged without a file left behind.
#
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
user=vantora-pkgtest
port=8080

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing the package needs root; run the suite as root to test it."
  exit 77
fi

fail() {
  echo "FAIL: $*"
  exit 1
}
step() { echo "== $* (${SECONDS} s)"; }

for tool in cpack lintian desktop-file-validate appstreamcli systemd-analyze dpkg-shlibdeps file ffprobe ffmpeg runuser man; do
  command -v "$tool" >/dev/null || fail "$tool is missing; scripts/bootstrap installs it"
done
if dpkg-query -W -f='${Status}' keldor-vantora 2>/dev/null | grep -q 'installed'; then
  fail "keldor-vantora is installed on this machine already; this test would replace it (apt-get purge keldor-vantora first)"
fi
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  fail "port $port is taken; the demo session broadcasts on it"
fi

work=$(mktemp -d)
chmod 755 "$work"
installed=0
made_user=0
runner=""
cleanup() {
  if [ -n "$runner" ] && kill -0 "$runner" 2>/dev/null; then
    kill -TERM "$(cat "$work/run/pid")" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
  fi
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq keldor-vantora >/dev/null 2>&1 || true
  fi
  if [ "$made_user" -eq 1 ]; then
    userdel -r "$user" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

step "package"
deb=$("$src/scripts/package" --prebuilt "$build" --output "$work/out" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package made no package"
echo "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libgstreamer1.0-0 libsqlite3-0 gstreamer1.0-libav gstreamer1.0-plugins-bad qt6-qpa-plugins adduser; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed"
done

step "lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"

step "install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install failed"; }
installed=1
mapfile -t files < <(dpkg -L keldor-vantora)
getent passwd vantora >/dev/null || fail "the service's user vantora was not made"

step "entries and units"
desktop-file-validate /usr/share/applications/keldor-vantora.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.keldorvantora.Vantora.metainfo.xml || fail "metainfo"
# The manual page is checked below from the package itself: a minimal system
# may keep dpkg from unpacking manual pages.
systemd-analyze verify --man=no /usr/lib/systemd/system/keldor-vantora.service || fail "system unit"
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify --man=no /usr/lib/systemd/user/keldor-vantora.service ||
  fail "user unit"
dpkg-deb -x "$deb" "$work/root"
warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/vantora.1.gz" 2>&1 >"$work/man.txt")
[ -z "$warnings" ] || fail "manual page: $warnings"

step "options"
version=$(dpkg-deb -f "$deb" Version)
[ "$(vantora --version)" = "Keldor Vantora $version" ] || fail "--version says $(vantora --version), the package $version"
vantora --help >"$work/help.txt"
# Every option --help lists, the manual page describes.
for option in $(grep -oE '(^|[ [])(--?[a-z][a-z-]*|/SILENT)' "$work/help.txt" | tr -d ' [' | sort -u); do
  grep -qE -- "(^|[^a-zA-Z-])$option([^a-zA-Z-]|\$)" "$work/man.txt" || fail "the manual page does not describe $option"
done
[ -L /usr/lib/keldor-vantora/skins ] && [ -f /usr/lib/keldor-vantora/help/splash.html ] ||
  fail "the program's data is not beside it"

step "headless run as $user"
if ! getent passwd "$user" >/dev/null; then
  useradd --create-home --shell /bin/sh "$user"
  made_user=1
fi
home=$(getent passwd "$user" | cut -d: -f6)
rm -rf "$home/.local/state/keldor-vantora" "$home/.local/share/keldor-vantora" "$home/.config/keldor-vantora"
mkdir "$work/run"
chown "$user" "$work/run"
out="$work/run/output"
# runuser waits for the program and exits with its code; the program's own
# process id (it replaces the shell) is written first, for the stop below.
runuser -u "$user" -- env -i HOME="$home" USER="$user" LANG=C.UTF-8 PATH=/usr/bin:/bin \
  sh -c 'echo $$ >"$1"; exec vantora --headless' sh "$work/run/pid" >"$out" 2>&1 &
runner=$!
broadcasting() { grep -q "is broadcasting: http://127.0.0.1:$port/" "$out" || ! kill -0 "$runner" 2>/dev/null; }
wait_until 240 broadcasting || { cat "$out"; fail "no broadcast within 240 s"; }
kill -0 "$runner" 2>/dev/null || { cat "$out"; fail "the program ended"; }
grep -q "Making the demo clip $home/.local/share/keldor-vantora/demo/demo.mkv" "$out" ||
  { cat "$out"; fail "the demo clip was not made in the user's data folder"; }

step "play"
probed=$(timeout 60 ffprobe -v error -show_entries stream=codec_name,width,height -of compact "http://127.0.0.1:$port/") ||
  fail "ffprobe could not read the stream"
echo "$probed"
[[ "$probed" == *"codec_name=wmv2|width=320|height=240"* ]] || fail "no WMV picture in the stream"
[[ "$probed" == *"codec_name=wmav2"* ]] || fail "no WMA sound in the stream"
decoded=$(timeout 60 ffmpeg -nostdin -v error -t 3 -i "http://127.0.0.1:$port/" -f null - 2>&1) ||
  fail "ffmpeg could not decode the stream: $decoded"
[ -z "$decoded" ] || fail "decoding the stream gave errors: $decoded"

step "stop"
kill -TERM "$(cat "$work/run/pid")" || fail "the program is not running"
status=0
wait "$runner" || status=$?
runner=""
[ "$status" -eq 0 ] || { cat "$out"; fail "the program ended with code $status on SIGTERM"; }

step "log"
log="$home/.local/state/keldor-vantora/Vantora.log"
[ -f "$log" ] || fail "no log in $home/.local/state/keldor-vantora/"
grep -q -- "--- Keldor Vantora is starting now ... ---" "$log" || fail "the log lacks its header"
grep -q -- "--- Keldor Vantora is closing now ---" "$log" || fail "the log lacks its closing line"
[ "$(stat -c %U "$log")" = "$user" ] || fail "the log is not the user's"
[ ! -e /usr/lib/keldor-vantora/Vantora.log ] || fail "a log was written into the program folder"

step "purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq keldor-vantora >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get purge failed"; }
installed=0
left=()
for f in "${files[@]}" /var/lib/keldor-vantora /var/log/keldor-vantora; do
  [ "$f" != /. ] || continue
  [ -e "$f" ] || [ -L "$f" ] || continue
  # Folders such as /usr/share/applications belong to other packages too.
  [ -d "$f" ] && dpkg -S "$f" >/dev/null 2>&1 && continue
  left+=("$f")
done
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
echo "PASSED (${SECONDS} s)"
