#!/usr/bin/env bash
# The real zovtool window on a virtual X display, driven by real pointer and
# key events: it opens titled at 900 x 750 and looks like its offscreen
# rendering, a click switches the section, a typed frames path and a click on
# "create ZOV" deliver output/orb.mp4 with the blue status and the settings
# file, with a line saying that no file browser showed the output folder, a
# batch of two SVGA files delivers both, and closing the window ends the
# process with 0.
#   window_smoke.sh BUILD_DIR SOURCE_DIR SMOKE_TOOL
# Exits 77 (skipped) when Xvfb, jwm or xdotool is missing.
set -euo pipefail
build=$1 source=$2 tool=$3

for program in Xvfb jwm xdotool; do
  if ! command -v "$program" > /dev/null; then
    echo "SKIPPED: $program is not installed (scripts/setup installs it)"
    exit 77
  fi
done

out="$build/window-smoke"
rm -rf "$out"
home="$out/home" work="$out/home/work"
mkdir -p "$work"
ln -s "$build/mac" "$work/mac"
cp -r "$source/examples/orb" "$work/orb"
export TMPDIR="$out/tmp" HOME="$out/home"
# An xdg-open that finds no program to show a folder, as on a machine without a file browser.
mkdir -p "$out/bin"
printf '#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n' > "$out/bin/xdg-open"
chmod +x "$out/bin/xdg-open"
export PATH="$out/bin:$PATH"
export LSAN_OPTIONS="suppressions=$source/tests/ui/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$TMPDIR"

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAILED: $*"; [ -f "$out/zovtool.log" ] && tail -n 20 "$out/zovtool.log"; exit 1; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  for _ in $(seq $((seconds * 10))); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# Starts Xvfb on the first free display number from $1 to $2; sets display and server.
start_xvfb() {
  display=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || fail "no free display number"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$out/xvfb$display.log" 2>&1 &
  server=$!
  pids+=($server)
  wait_for 10 env DISPLAY="$display" xdotool getdisplaygeometry || fail "Xvfb did not start on $display"
}

start_xvfb 71 140
export DISPLAY=$display

# A small window manager, so that the window is managed as on a desktop; Alt+F4 closes it.
cat > "$out/jwmrc" << 'JWM'
<?xml version="1.0"?>
<JWM>
  <Key mask="A" key="F4">close</Key>
  <FocusModel>click</FocusModel>
</JWM>
JWM
jwm -f "$out/jwmrc" > "$out/jwm.log" 2>&1 &
pids+=($!)
sleep 0.5
kill -0 "${pids[-1]}" 2> /dev/null || fail "the window manager did not start"

(cd "$work" && exec "$build/zovtool") > "$out/zovtool.log" 2>&1 &
app=$!
pids+=($app)
wait_for 20 xdotool search --name '^ZOV Tool 2\.1\.0\(Vedid1020\)$' || fail "no window titled ZOV Tool 2.1.0(Vedid1020)"
window=$(xdotool search --name '^ZOV Tool 2\.1\.0\(Vedid1020\)$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 900 ] && [ "$HEIGHT" = 750 ] || fail "window is ${WIDTH} x ${HEIGHT}, not 900 x 750"
sleep 1

offscreen() { QT_QPA_PLATFORM=offscreen "$tool" "$@" 2> /dev/null; }
grab() { "$tool" grab "$window" "$1" 2> /dev/null; }
click_on() {  # type, widget name
  local xy; xy=$(offscreen locate "$out/fresh.properties" "$1" "$2") || fail "no widget $2"
  xdotool mousemove --window "$window" $xy click 1
  sleep 0.5
}

grab "$out/start.png" || fail "screenshot failed"
offscreen render "$out/fresh.properties" 1 "$out/start-offscreen.png" || fail "offscreen rendering failed"
"$tool" compare "$out/start.png" "$out/start-offscreen.png" || fail "the window differs from its offscreen rendering"

click_on 1 svgaRadio
grab "$out/svga.png"
offscreen render "$out/fresh.properties" 2 "$out/svga-offscreen.png" svgaRadio
"$tool" compare "$out/svga.png" "$out/svga-offscreen.png" || fail "the svga click did not show the svga section"

click_on 2 pngRadio
click_on 1 framesPathField
xdotool type --delay 5 "$work/orb"
click_on 1 createButton
wait_for 120 test -s "$work/output/orb.mp4" || fail "no output/orb.mp4"
wait_for 20 bash -c "'$tool' grab '$window' '$out/done.png' 2> /dev/null && '$tool' has-colour '$out/done.png' 0 0 255" ||
  fail "no blue status"
grep -q "^inputPngDirPath=$work/orb\$" "$home/setting.properties" || fail "settings file without the frames path"
wait_for 20 grep -qF "[ToolUI]:Error:no file browser opened $work/output/: xdg-open found no program to show it (exit code 3)" \
  "$out/zovtool.log" || fail "no line saying the output folder could not be opened"

# A batch of two SVGA files by clicks: the type, "batch convert：", the typed folder, "create ZOV". One
# file takes the converter road, the other the video road.
batch="$work/batch"
mkdir -p "$batch"
for name in alarm_1x-json-zip.svga audio_biling_2x-zlib-pb.svga; do cp "$source/tests/fixtures/svga/$name" "$batch/"; done
click_on 1 svgaRadio
click_on 2 svgaBatchCheckBox
click_on 2 svgaPathField
xdotool type --delay 5 "$batch"
click_on 2 createButton
wait_for 120 test -s "$batch/output/audio_biling_2x-zlib-pb.mp4" || fail "the batch gave no audio_biling_2x-zlib-pb.mp4"
wait_for 60 test -s "$batch/output/alarm_1x-json-zip.wymp4" || fail "the batch gave no alarm_1x-json-zip.wymp4"
[ "$(grep -c '^\[ToolUI\]:Convert file : ' "$out/zovtool.log")" = 2 ] || fail "the batch did not announce two files"
wait_for 20 grep -q "^isSvgaBatchConvert=true\$" "$home/setting.properties" ||
  fail "settings file without the batch flag"
sleep 1
grab "$out/batch.png"

xdotool mousemove --window "$window" 450 700 key alt+F4
wait_for 20 bash -c "! kill -0 $app" || fail "the window did not close"
status=0
wait "$app" || status=$?
[ "$status" = 0 ] || fail "zovtool exited with $status"

# The display goes away while ffmpeg runs (a stand-in that only waits and says who it is).
lost="$out/lost" lost_work="$out/lost/home/work"
mkdir -p "$lost_work/mac" "$lost/tmp"
for program in "$build"/mac/*; do ln -s "$program" "$lost_work/mac/"; done
rm "$lost_work/mac/ffmpeg"
printf '#!/bin/sh\necho $$ > "%s"\nexec sleep 120\n' "$lost/ffmpeg.pid" > "$lost_work/mac/ffmpeg"
chmod +x "$lost_work/mac/ffmpeg"
printf 'version=2\ninputPngDirPath=%s\n' "$work/orb" > "$lost/home/setting.properties"
start_xvfb 141 210
lost_display=$display lost_server=$server
(cd "$lost_work" && DISPLAY="$lost_display" TMPDIR="$lost/tmp" exec "$build/zovtool") > "$out/zovtool-lost.log" 2>&1 &
lost_app=$!
pids+=($lost_app)
wait_for 20 env DISPLAY="$lost_display" xdotool search --name '^ZOV Tool' || fail "no window on the second display"
lost_window=$(DISPLAY="$lost_display" xdotool search --name '^ZOV Tool' | head -n 1)
xy=$(offscreen locate "$lost/home/setting.properties" 1 createButton) || fail "no create button"
DISPLAY="$lost_display" xdotool mousemove --window "$lost_window" $xy click 1
wait_for 60 test -s "$lost/ffmpeg.pid" || fail "the conversion on the second display did not reach ffmpeg"
kill "$lost_server"
wait_for 20 bash -c "! kill -0 $lost_app" || fail "the window stayed after its display went away"
status=0
wait "$lost_app" || status=$?
[ "$status" = 255 ] || fail "zovtool exited with $status after its display went away"
! kill -0 "$(cat "$lost/ffmpeg.pid")" 2> /dev/null || fail "ffmpeg still runs after the display went away"
! ls -A "$lost/tmp/zov" 2> /dev/null | grep -q '^run-' || fail "work files left after the display went away"
grep -q '^\[ToolUI\]:Error:the display went away' "$out/zovtool-lost.log" || fail "no line saying the display went away"

echo "window smoke run passed; screenshots in $out"
