#!/bin/bash
# Crash safety without random kills: every command that changes the files a
# user keeps is cut at each of its fail points in turn (SKINHELPER_FAIL_AT=N
# ends the process at the N-th one with status 86, as a power cut would), for
# N = 1, 2, ... until a run is not cut. After every cut the files must still
# be whole, and a second, uncut run must finish the job.
#   crash-safety.sh skins PORT DIR CLI...     apply (archive present), apply
#                                             (downloaded), restore and clear, against
#                                             the loopback server on PORT,
#                                             laid out by apply-check.sh
#   crash-safety.sh refresh PORT DIR OLD NEW CLI...
#                                             the start-up's catalogue refresh
#                                             (check) from catalogue OLD to
#                                             NEW, laid out by check.sh
# DIR is made afresh. Prints how many cut points each command went through.
set -euo pipefail
mode=$1 port=$2 dir=$3
shift 3
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
cut_status=86
max_points=1000
rm -rf "$dir" && mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
log="$dir/run.log"

fail() {
  echo "FAIL: $*" >&2
  [ -f "$log" ] && { echo "--- output of the last run:" >&2; cat "$log" >&2; }
  exit 1
}

# The catalogue as JSON, read from a copy: whatever a read does to the file
# must not touch the state under test.
dump() {
  cp "$1" "$dir/probe.edb"
  "${cli[@]}" catalogue dump "$dir/probe.edb" --password 205179 2>>"$log"
}

# Runs the scenario's command in $run; its status. Arguments: @DIR@ is $run.
run_command() {
  local status=0 args=()
  for a in "${command[@]}"; do args+=("${a//@DIR@/$run}"); done
  "${cli[@]}" "${args[@]}" >>"$log" 2>&1 </dev/null || status=$?
  return $status
}

# cut_through NAME WHOLE FINISHED: for N = 1, 2, ... copies $start to $run
# and runs the command cut at point N; after each cut checks WHOLE, runs the
# command again uncut and checks FINISHED. The first run that is not cut must
# finish as well.
cut_through() {
  local name=$1 whole=$2 finished=$3 n status points
  run="$dir/run"
  for ((n = 1; n <= max_points; n++)); do
    rm -rf "$run" && cp -a "$start" "$run"
    : >"$log"
    status=0
    SKINHELPER_FAIL_AT=$n run_command || status=$?
    if [ "$status" -ne "$cut_status" ]; then
      [ "$status" -eq 0 ] || fail "$name: the uncut run (point $n not reached) ended with status $status"
      "$finished" || fail "$name: the uncut run did not finish the job"
      [ "$n" -eq 2 ] && points="1 cut point" || points="$((n - 1)) cut points"
      echo "crash-safety: $name: $points"
      return 0
    fi
    "$whole" || fail "$name: cut at point $n"
    status=0
    run_command || status=$?
    [ "$status" -eq 0 ] || fail "$name: the run after the cut at point $n ended with status $status"
    "$finished" || fail "$name: the run after the cut at point $n did not finish the job"
  done
  fail "$name: still cut after $max_points points"
}

# ---- apply and clear --------------------------------------------------------

# The list as UTF-8 text (it holds code page 936).
list_text() { iconv -f GBK -t UTF-8 "$1"; }

# Whether the game in $run is whole; sets `list` (its text) and `summary`
# (the catalogue's record count, names and applied marks). Few processes: a
# command may have a hundred cut points, each checked twice.
skins_whole() {
  local game="$run/game/Game" name file json
  [ -f "$game/ClientZips.txt" ] || { echo "no list" >&2; return 1; }
  list=$(list_text "$game/ClientZips.txt" 2>/dev/null) || { echo "the list is not code page 936" >&2; return 1; }
  if [ "$list" != "$game_text" ]; then
    # The tool's form: the game's list, then the archives it added, each
    # one whole: a list never names half an archive.
    [ "${list:0:${#game_text}+2}" = "$game_text"$'\r\n' ] || { echo "the list is no known form" >&2; return 1; }
    while IFS= read -r name; do
      name=${name%$'\r'}
      case $name in '' | */* | *\\*) echo "the list names \"$name\"" >&2; return 1 ;; esac
      cmp -s "$game/$name" "$here/skin.zip" || { echo "the list names a missing or half archive" >&2; return 1; }
    done <<<"${list:${#game_text}+2}"
  fi
  if [ -e "$game/ClientZips.txt.bak" ] && ! cmp -s "$game/ClientZips.txt.bak" "$game_list"; then
    echo "the backup is not the game's list" >&2
    return 1
  fi
  # The record beside the list: its format is the list writer's, but it is
  # never empty nor binary.
  file="$game/ClientZips.txt.skinhelper"
  if [ -e "$file" ] && { [ ! -s "$file" ] || LC_ALL=C grep -qaP '\x00' "$file"; }; then
    echo "the record is empty or not text" >&2
    return 1
  fi
  # The archives that were there are untouched; any new one is whole.
  [ -f "$start.md5" ] || (cd "$start/game/Game" && md5sum -- *.zip) >"$start.md5"
  (cd "$game" && md5sum -c --quiet --strict "$start.md5" >&2) || { echo "an archive of the game changed" >&2; return 1; }
  for file in "$game"/*.zip; do
    [ -e "$start/game/Game/${file##*/}" ] || cmp -s "$file" "$here/skin.zip" ||
      { echo "${file##*/} is not a whole archive" >&2; return 1; }
  done
  json=$(dump "$run/sj.edb") || { echo "sj.edb does not open" >&2; return 1; }
  summary=$(jq -c '[.recordCount, [.records[][0]], [.records[][23]]]' <<<"$json")
  [[ $summary == '[2,["阿木木","安妮"],'* ]] || { echo "sj.edb lost records: $json" >&2; return 1; }
}

# listed NAME... MARKS: the game's list followed by the archives NAME..., the
# game's list kept as the backup, and the catalogue's marks MARKS (阿木木's,
# 安妮's).
listed() {
  local expected=$game_text
  while [ $# -gt 1 ]; do expected+=$'\r\n'$1; shift; done
  skins_whole || return 1
  [ "$list" = "$expected" ] || { echo "the list does not name the skins expected" >&2; return 1; }
  cmp -s "$run/game/Game/ClientZips.txt.bak" "$game_list" || { echo "the game's list was not kept" >&2; return 1; }
  [ "$summary" = "[2,[\"阿木木\",\"安妮\"],$1]" ] || { echo "the marks are $summary" >&2; return 1; }
}

# After an apply: 安妮's archive listed and marked with skin 3; 阿木木's
# mark of the catalogue, which no line names, is 0 once the catalogue opens.
applied() { listed 皮肤A.zip '[0,3]'; }
# Both heroes applied, then 安妮 restored: 阿木木's line alone.
restored() { listed 皮肤B.zip '[1,0]'; }

# After clear: the game's own list back, every mark 0.
cleared() { listed '[0,0]'; }

skins() {
  local seed="$dir/seed"
  cli=("$@")
  # The catalogue, the routes and the default list as the apply tests have them.
  bash "$here/apply-check.sh" "$port" "$seed" "$here/skin.zip" present "${cli[@]}" -- \
    catalogue dump @DIR@/sj.edb --password 205179 >"$log" 2>&1 || fail "apply-check.sh did not lay out the game"
  default_list="$dir/default-list.txt" game_list="$dir/game-list.txt"
  # The "present" layout comes from an earlier apply: its list names the
  # skin after the 667 bytes of the default list.
  head -c 667 "$seed/game/Game/ClientZips.txt" >"$default_list"
  rm "$seed/game/Game/ClientZips.txt"
  # The game's own list after an update of the game, which the tool keeps as
  # its backup: two lines more than the default (one more is what tools
  # without a record of their own lists took for theirs). The game's
  # archives are what the tool must never touch.
  { cat "$default_list"; printf '\r\nUpdate1.zip\r\nUpdate2.zip'; } >"$game_list"
  cp "$game_list" "$seed/game/Game/ClientZips.txt"
  game_text=$(list_text "$game_list")
  for archive in Aatrox Update1 Update2; do
    printf 'game archive %s\n' "$archive" >"$seed/game/Game/$archive.zip"
  done
  local apply=(apply --game @DIR@/game --catalogue @DIR@/sj.edb 安妮 3 --api-host "127.0.0.1:$port")

  start="$dir/start-present" && cp -a "$seed" "$start"
  command=("${apply[@]}")
  cut_through "apply, archive present" skins_whole applied

  start="$dir/start-download" && cp -a "$seed" "$start" && rm "$start/game/Game/皮肤A.zip"
  cut_through "apply, archive downloaded" skins_whole applied

  # Clear from what an apply leaves: the skin listed, the game's list kept.
  start="$dir/start-clear" && cp -a "$seed" "$start"
  run=$start && run_command || fail "the apply before clear failed"
  applied || fail "the apply before clear left the wrong state"
  command=(clear --game @DIR@/game --catalogue @DIR@/sj.edb)
  cut_through "clear" skins_whole cleared

  # Restore one of two heroes: 安妮's line listed first, 阿木木's after it.
  start="$dir/start-restore" && cp -a "$seed" "$start"
  run=$start && command=("${apply[@]}") && run_command || fail "the apply of 安妮 before restore failed"
  command=(apply --game @DIR@/game --catalogue @DIR@/sj.edb 阿木木 1 --api-host "127.0.0.1:$port")
  run_command || fail "the apply of 阿木木 before restore failed"
  listed 皮肤A.zip 皮肤B.zip '[1,3]' || fail "the applies before restore left the wrong state"
  command=(restore --game @DIR@/game --catalogue @DIR@/sj.edb 安妮)
  cut_through "restore" skins_whole restored
}

# ---- the catalogue refresh -------------------------------------------------

# Sets `catalogue` (old or new) and `version` (x.ini's).
refresh_state() {
  local json
  [ -f "$run/sj.edb" ] || { echo "sj.edb is gone" >&2; return 1; }
  json=$(dump "$run/sj.edb") || { echo "sj.edb does not open" >&2; return 1; }
  version=$(tr -d '\r' <"$run/x.ini" | sed -n 's/^g=//p')
  if [ "$json" = "$new_json" ]; then
    catalogue=new
  elif [ "$json" = "$old_json" ]; then
    catalogue=old
  else
    echo "sj.edb is neither catalogue: $json" >&2
    return 1
  fi
  # x.ini names the new version only once the new catalogue is in place, or
  # the next start would never fetch it.
  case "$version:$catalogue" in
    1:old | 1:new | 3:new) ;;
    *) echo "x.ini says version '$version' for the $catalogue catalogue" >&2; return 1 ;;
  esac
}
refreshed() { refresh_state && [ "$catalogue:$version" = new:3 ] || { echo "not refreshed" >&2; return 1; }; }

refresh() {
  local old=$1 new=$2
  shift 2
  cli=("$@")
  start="$dir/start-refresh"
  # A catalogue of version 1, a published version 3 behind a share link.
  bash "$here/check.sh" "$port" "$start" "$old" 1 \
    "版本号=1||广告数据是否更新=3||广告数据=http://127.0.0.1:$port/s/cat||" /files/sj.edb true >"$log" 2>&1 ||
    fail "check.sh did not lay out the program"
  old_json=$(dump "$old") && new_json=$(dump "$new") || fail "the catalogues do not open"
  [ "$old_json" != "$new_json" ] || fail "the two catalogues are alike"
  command=(check --dir @DIR@ --maker-host "127.0.0.1:$port" --api-host "127.0.0.1:$port")
  cut_through "check, catalogue refreshed" refresh_state refreshed
}

case $mode in
  skins) skins "$@" ;;
  refresh) refresh "$@" ;;
  *) echo "usage: crash-safety.sh skins|refresh PORT DIR ..." >&2; exit 2 ;;
esac
echo "crash-safety: every cut left the files whole"
