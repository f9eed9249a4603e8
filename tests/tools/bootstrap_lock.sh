#!/usr/bin/env bash
# scripts/bootstrap beside another package install, on stand-ins for apt-get and dpkg-query: while
# the install's lock or the package lists' lock is held, it waits, saying so in one line, and goes
# on when the lock is free; a lock never freed, or another failure, fails the bootstrap with apt's
# own words, the lists' lock after a bounded number of tries.
source "$(dirname "$0")/planted_tree.sh"

mkdir -p "$work/bin"
# Every package is missing; sudo and sleep do at once what they are asked.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\n' >"$work/bin/sleep"
# apt-get's update fails on the lists' lock while $work/lists-busy counts down (or always when it
# says "always"), or with $work/update-error; its install says the lock is held $work/install-waits
# times, at -q only, as apt does.
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
work=$(dirname "$(dirname "$0")")
echo "$*" >>"$work/calls"
case " $* " in
*" update "*)
  busy=$(cat "$work/lists-busy")
  if [ "$busy" = always ] || [ "$busy" -gt 0 ]; then
    [ "$busy" = always ] || echo $((busy - 1)) >"$work/lists-busy"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)" >&2
    exit 100
  fi
  [ ! -s "$work/update-error" ] || { cat "$work/update-error" >&2; exit 100; } ;;
*" install "*)
  echo "Reading package lists..."
  if [[ " $* " == *" -q "* ]]; then
    for _ in $(seq "$(cat "$work/install-waits")"); do
      echo "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 9 (unattended-upgr)..." >&2
    done
  fi
  echo "W: a warning of the install's own" >&2 ;;
esac
FAKE
chmod +x "$work/bin/"*
waiting="bootstrap: another package install holds the package lock; waiting for it (up to 10 minutes)"

# case: lists' lock busy for | install's lock waits | status | waiting lines | updates tried | an error that must show
for row in "free|0|0|0|0|1|" \
           "lists busy|3|0|0|1|4|" \
           "install busy|0|4|0|1|1|" \
           "both busy|2|3|0|1|3|" \
           "lists never free|always|0|1|1|121|Could not get lock /var/lib/apt/lists/lock" \
           "no network|0|0|1|0|1|E: Failed to fetch a list"; do
  IFS='|' read -r name busy waits status lines updates error <<<"$row"
  echo "$busy" >"$work/lists-busy"
  echo "$waits" >"$work/install-waits"
  if [ "$name" = "no network" ]; then echo "E: Failed to fetch a list" >"$work/update-error"; else : >"$work/update-error"; fi
  : >"$work/calls"
  got=0
  PATH="$work/bin:$PATH" "$root/scripts/bootstrap" >"$work/out" 2>"$work/err" || got=1
  [ "$got" = "$status" ] || fail "$name: status $got, not $status: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$name: something on standard output: $(cat "$work/out")"
  said=$(grep -cxF "$waiting" "$work/err")
  [ "$said" = "$lines" ] || fail "$name: the waiting line said $said times, not $lines: $(cat "$work/err")"
  ! grep -q "^Waiting for cache lock" "$work/err" || fail "$name: apt's own waiting lines show: $(cat "$work/err")"
  tried=$(grep -c " update " "$work/calls")
  [ "$tried" = "$updates" ] || fail "$name: the update tried $tried times, not $updates"
  [ -z "$error" ] || grep -qF "$error" "$work/err" || fail "$name: apt's error is not shown: $(cat "$work/err")"
  if [ "$status" = 0 ]; then
    grep -q "DPkg::Lock::Timeout=600 install -y -q " "$work/calls" || fail "$name: the install does not wait for the lock: $(cat "$work/calls")"
    grep -qx "W: a warning of the install's own" "$work/err" || fail "$name: the install's warning is lost: $(cat "$work/err")"
  else
    ! grep -q " install " "$work/calls" || fail "$name: installs after a failed update"
  fi
done
finish "scripts/bootstrap beside another install"
