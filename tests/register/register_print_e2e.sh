#!/bin/bash
# An order printed, the program started again, the order found by part of the customer's name,
# printed again and paid, through a print server of this test's own:
#
#   register_print_e2e.sh REGISTER_ORDER_PROGRAM DBTOOL
#
# Starts a private CUPS scheduler (every folder in a temporary directory, listening on a Unix
# socket there, a backend that keeps each job's document), adds a raw queue to it, runs the
# two sessions against a fresh BD folder and compares the two jobs: the same title (the order
# number) and the same text. The machine's own scheduler, queues and default printer are never
# touched; the scheduler started here is stopped by its process id. Skipped (exit code 77)
# without cupsd, lpadmin or pdftotext, or without root (the backend and spool need it).
set -u
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
unset PRINTER LPDEST

SKIP=77
PROGRAM=${1:?usage: register_print_e2e.sh REGISTER_ORDER_PROGRAM DBTOOL}
DBTOOL=${2:?usage: register_print_e2e.sh REGISTER_ORDER_PROGRAM DBTOOL}
WORK=""
CUPSD_PID=""

say() { echo "register_print_e2e: $*"; }
skip() { say "SKIP: $*"; exit $SKIP; }

cleanup() {
    local rc=$?
    if [ -n "$CUPSD_PID" ]; then
        kill "$CUPSD_PID" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$CUPSD_PID" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$CUPSD_PID" 2>/dev/null
        wait "$CUPSD_PID" 2>/dev/null
    fi
    if [ $rc -ne 0 ] && [ $rc -ne $SKIP ] && [ -n "$WORK" ] && [ -f "$WORK/log/error_log" ]; then
        say "scheduler error log:"
        cat "$WORK/log/error_log"
    fi
    [ -n "$WORK" ] && rm -rf "$WORK"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] || skip "needs root for the scheduler's spool and backend"
for tool in cupsd lpadmin lpstat pdftotext pdfinfo sqlite3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
id lp >/dev/null 2>&1 || skip "no lp account for the scheduler's filters"

WORK=$(mktemp -d /tmp/register-e2e.XXXXXX)
chmod 0755 "$WORK"
mkdir -p "$WORK"/{root,spool,cache,state,temp,log,jobs,bin/backend,app}
chmod 0777 "$WORK/temp"
for entry in /usr/lib/cups/*; do
    [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$WORK/bin/$(basename "$entry")"
done
# A backend that keeps each job's document and title: <folder>/job-<id>.doc and .title.
cat > "$WORK/bin/backend/keep" <<'BACKEND_EOF'
#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct keep "Unknown" "Keeps each job document"'
    exit 0
fi
dir=${DEVICE_URI#keep:}
if [ $# -ge 6 ] && [ -n "$6" ]; then
    cp "$6" "$dir/job-$1.part" || exit 1
else
    cat > "$dir/job-$1.part" || exit 1
fi
mv "$dir/job-$1.part" "$dir/job-$1.doc"
printf '%s\n' "$3" > "$dir/job-$1.title"
exit 0
BACKEND_EOF
chmod 0700 "$WORK/bin/backend/keep"

cat > "$WORK/cups-files.conf" <<EOF2
ServerRoot $WORK/root
RequestRoot $WORK/spool
CacheDir $WORK/cache
StateDir $WORK/state
TempDir $WORK/temp
ServerBin $WORK/bin
AccessLog $WORK/log/access_log
ErrorLog $WORK/log/error_log
PageLog $WORK/log/page_log
User lp
Group lp
SystemGroup root
EOF2
cat > "$WORK/cupsd.conf" <<EOF2
Listen $WORK/cups.sock
Browsing Off
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF2

export CUPS_SERVER="$WORK/cups.sock"
/usr/sbin/cupsd -f -c "$WORK/cupsd.conf" -s "$WORK/cups-files.conf" &
CUPSD_PID=$!
for _ in $(seq 100); do timeout 5 lpstat -r 2>/dev/null | grep -q "scheduler is running" && break; sleep 0.1; done
timeout 5 lpstat -r 2>/dev/null | grep -q "scheduler is running" || { say "FAIL: the private scheduler did not start"; exit 1; }
timeout 10 lpadmin -p keep -v "keep:$WORK/jobs" -E || { say "FAIL: lpadmin -p"; exit 1; }
timeout 10 lpadmin -d keep || { say "FAIL: lpadmin -d"; exit 1; }

wait_job() { # wait_job N: the Nth document has arrived
    for _ in $(seq 300); do
        [ "$(ls "$WORK"/jobs/job-*.doc 2>/dev/null | wc -l)" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

BD="$WORK/app/BD"
"$DBTOOL" create "$BD" >/dev/null || { say "FAIL: dbtool create"; exit 1; }

say "session 1: print the order"
timeout 60 "$PROGRAM" --bd "$BD" print || { say "FAIL: the print command failed"; exit 1; }
wait_job 1 || { say "FAIL: no first job"; timeout 5 lpstat -W all -o; exit 1; }
say "session 2: find, reprint, pay"
timeout 60 "$PROGRAM" --bd "$BD" reprint || { say "FAIL: the register session failed"; exit 1; }
wait_job 2 || { say "FAIL: no second job"; timeout 5 lpstat -W all -o; exit 1; }

FAILED=0
DOCS=($(ls "$WORK"/jobs/job-*.doc | sort -V))
T1=$(cat "${DOCS[0]%.doc}.title"); T2=$(cat "${DOCS[1]%.doc}.title")
[ "$T1" = "1" ] && [ "$T2" = "1" ] || { say "FAIL: job titles '$T1' and '$T2', expected '1' twice"; FAILED=1; }
TEXT1=$(pdftotext "${DOCS[0]}" - 2>/dev/null | sed 's/\xc2\xa0/ /g')
TEXT2=$(pdftotext "${DOCS[1]}" - 2>/dev/null | sed 's/\xc2\xa0/ /g')
for want in "Кузнецова Мария Петровна" "8-917-123-45-67" "Профиль ПР-39" "3 351,50 руб."; do
    grep -qF -- "$want" <<<"$TEXT1" || { say "FAIL: '$want' not in the first print"; FAILED=1; }
done
if [ "$TEXT1" != "$TEXT2" ]; then
    say "FAIL: the reprint differs from the first print"
    diff <(echo "$TEXT1") <(echo "$TEXT2")
    FAILED=1
fi
STORED=$(sqlite3 "$BD/Zakaz.DB" "SELECT ZNumber, ZName, ZAvans, ZOstatok FROM Zakaz")
[ "$STORED" = "1.0|Кузнецова Мария Петровна|900.0|2951.5" ] || { say "FAIL: stored order '$STORED'"; FAILED=1; }
ITEMS=$(sqlite3 "$BD/Davirid.DB" "SELECT group_concat(ZID) FROM Davirid")
[ "$ITEMS" = "1,1,1" ] || { say "FAIL: items carry '$ITEMS'"; FAILED=1; }
[ $FAILED = 0 ] || { say "first print:"; echo "$TEXT1"; exit 1; }
say "PASS"
exit 0
