# shellcheck shell=bash
# Sourced by the scripts that run the measuring computer's simulator on
# loopback beside the terminal (scripts/demo, tools/demo/record-trip).
#
# start_simulator HOSTSIM OUT LOG [ARG…]: starts the simulator program
# HOSTSIM (orbhostsim) on 127.0.0.1 with any free frame and remote-control
# ports and no stream, with the further ARGs, in the background (sim_pid), its
# output to OUT and its log to LOG. Once its first line names its ports they
# are in port and udp_port; fails when it has not named them within 10 s.
# shellcheck disable=SC2034  # sim_pid, port and udp_port are for the caller
start_simulator() {
  local program=$1 out=$2 log=$3
  shift 3
  "$program" --bind 127.0.0.1 --port 0 --udp-port 0 --stream-port -1 "$@" >"$out" 2>"$log" &
  sim_pid=$!
  port=""
  for _ in $(seq 1 100); do
    port=$(sed -n '1s/.*frames=\([0-9]*\).*/\1/p' "$out" 2>/dev/null || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  udp_port=$(sed -n '1s/.*udp=\([0-9]*\).*/\1/p' "$out" 2>/dev/null || true)
  [ -n "$port" ]
}

# stop_simulator: ends the simulator start_simulator started, if it still runs.
stop_simulator() {
  [ -n "${sim_pid:-}" ] || return 0
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
