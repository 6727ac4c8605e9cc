#!/bin/bash
# Prints the order form for order "17" through the real print system and reads the job back.
#
#   print_e2e.sh PRINT_ORDER_PROGRAM
#
# The print server is the test's own: a cupsd started here with every folder in a temporary
# directory (configuration, spool, cache, logs), listening on a Unix socket in that directory
# only, with a backend folder of its own whose backend keeps each job's document as it arrives.
# Only this script and the programs it starts talk to it (CUPS_SERVER); the machine's print
# server, its queues and its default printer are never touched. The server is stopped by its
# process id on every way out, and its error log is printed when the test fails. Runs the same
# way as root (the server then works as the user lp) and as an ordinary user. Skipped (exit
# code 77) only when cupsd, the CUPS client programs or pdftotext are not installed.
set -u
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
unset PRINTER LPDEST CUPS_SERVER CUPS_USER

SKIP=77
PROGRAM=${1:?usage: print_e2e.sh PRINT_ORDER_PROGRAM}
NAME=shutterkeep
QUEUE=shutter-e2e
WORK=""
CUPSD_PID=""
PASSED=""

say() { echo "print_e2e: $*"; }
skip() { say "SKIP: $*"; exit $SKIP; }
fail() { say "FAIL: $*"; exit 1; }

cleanup() {
    if [ -n "$CUPSD_PID" ]; then
        kill "$CUPSD_PID" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$CUPSD_PID" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$CUPSD_PID" 2>/dev/null
        wait "$CUPSD_PID" 2>/dev/null
    fi
    if [ -z "$PASSED" ] && [ -n "$WORK" ] && [ -s "$WORK/log/error_log" ]; then
        say "the print server's error log:"
        cat "$WORK/log/error_log"
    fi
    [ -n "$WORK" ] && rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

find_program() { command -v "$1" 2>/dev/null || { [ -x "/usr/sbin/$1" ] && echo "/usr/sbin/$1"; }; }
CUPSD=$(find_program cupsd) || skip "cupsd is not installed (package cups-daemon)"
for p in lpadmin lpstat; do
    find_program "$p" >/dev/null || skip "$p is not installed (package cups-client)"
done
command -v pdftotext >/dev/null || skip "pdftotext is not installed (package poppler-utils)"
[ -x "$PROGRAM" ] || fail "no program $PROGRAM"
LPADMIN=$(find_program lpadmin)
LPSTAT=$(find_program lpstat)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/shutter-e2e.XXXXXX") || fail "no temporary folder"
mkdir -p "$WORK"/{etc,spool/temp,cache,state,log,jobs,home} "$WORK/bin/backend"
mkdir -m 0700 "$WORK/runtime"

# The server's programs: the system's filters and helpers, and a backend folder of its own.
for entry in /usr/lib/cups/*; do
    [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$WORK/bin/"
done
# A backend that stores each job's document and title: <folder>/job-<id>.doc and .title.
cat > "$WORK/bin/backend/$NAME" <<'BACKEND_EOF'
#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct shutterkeep "Unknown" "Keeps each job document"'
    exit 0
fi
dir=${DEVICE_URI#shutterkeep:}
job=$1
if [ $# -ge 6 ] && [ -n "$6" ]; then
    cp "$6" "$dir/job-$job.part" || exit 1
else
    cat > "$dir/job-$job.part" || exit 1
fi
mv "$dir/job-$job.part" "$dir/job-$job.doc"
printf '%s\n' "$3" > "$dir/job-$job.title"
exit 0
BACKEND_EOF
chmod 0755 "$WORK/bin/backend/$NAME"

SOCKET="$WORK/cups.sock"
if [ "$(id -u)" = 0 ]; then
    # As root the server drops to lp for its filters and backends: they must reach the folders.
    id lp >/dev/null 2>&1 || skip "there is no user lp for the print server to run its programs as"
    RUN_AS="User lp
Group lp"
    chmod 0755 "$WORK"
    chown lp:lp "$WORK/jobs"
else
    RUN_AS=""
fi

cat > "$WORK/etc/cups-files.conf" <<EOF
$RUN_AS
ServerRoot $WORK/etc
ServerBin $WORK/bin
RequestRoot $WORK/spool
TempDir $WORK/spool/temp
CacheDir $WORK/cache
StateDir $WORK/state
AccessLog $WORK/log/access_log
ErrorLog $WORK/log/error_log
PageLog $WORK/log/page_log
Printcap $WORK/state/printcap
FileDevice No
Sandboxing Relaxed
EOF
cat > "$WORK/etc/cupsd.conf" <<EOF
LogLevel info
Listen $SOCKET
Browsing Off
BrowseLocalProtocols none
WebInterface No
DefaultShared No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles No
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order Allow,Deny
  </Limit>
</Policy>
EOF

# The test process's clients (Qt, lpadmin, lpstat) reach the test's server only; a home of its
# own keeps the user's lpoptions (a default printer of theirs) out of the test.
export CUPS_SERVER="$SOCKET"
export HOME="$WORK/home"
export XDG_RUNTIME_DIR="$WORK/runtime"

"$CUPSD" -f -c "$WORK/etc/cupsd.conf" -s "$WORK/etc/cups-files.conf" >"$WORK/log/cupsd.out" 2>&1 &
CUPSD_PID=$!
scheduler_running() { timeout 5 "$LPSTAT" -r 2>/dev/null | grep -q "scheduler is running"; }
for _ in $(seq 100); do
    scheduler_running && break
    kill -0 "$CUPSD_PID" 2>/dev/null || break
    sleep 0.1
done
if ! scheduler_running; then
    cat "$WORK/log/cupsd.out"
    fail "the test's print server did not start"
fi

timeout 10 "$LPADMIN" -p "$QUEUE" -v "$NAME:$WORK/jobs" -E || fail "lpadmin could not add the queue $QUEUE"
timeout 10 "$LPADMIN" -d "$QUEUE" || fail "lpadmin could not make $QUEUE the default"
timeout 5 "$LPSTAT" -d | grep -q "$QUEUE" || fail "$QUEUE is not the default printer of the test's server"

say "printing order 17 to $QUEUE"
timeout 30 "$PROGRAM" --items 3 --order 17 || fail "the print command failed"

# Wait for the job to complete and its document to arrive.
DOC=""
for _ in $(seq 200); do
    if timeout 5 "$LPSTAT" -W completed -o "$QUEUE" 2>/dev/null | grep -q "^$QUEUE-"; then
        DOC=$(ls "$WORK"/jobs/job-*.doc 2>/dev/null | head -n 1)
        [ -n "$DOC" ] && break
    fi
    sleep 0.1
done
[ -n "$DOC" ] || { timeout 5 "$LPSTAT" -W all -o; fail "no completed job on $QUEUE"; }

FAILED=0
TITLE=$(cat "${DOC%.doc}.title")
if [ "$TITLE" = "17" ]; then say "job title: $TITLE"; else say "FAIL: job title '$TITLE', expected '17'"; FAILED=1; fi

TEXT=$(pdftotext "$DOC" - 2>/dev/null | sed 's/\xc2\xa0/ /g')
for want in "Кузнецова Мария Петровна" "ул. Садовая, д. 5, кв. 12" "8-917-123-45-67" \
            "3751,5руб." "3 851,50 руб." "3 351,50 руб." "500руб." "100руб." \
            "Профиль ПР-37" "Профиль ПР-38" "Профиль ПР-39" "1 501,00 руб." "Торговый дом Мервита"; do
    if ! grep -qF -- "$want" <<<"$TEXT"; then
        say "FAIL: '$want' not in the printed document"
        FAILED=1
    fi
done
[ $FAILED = 0 ] || { say "document text:"; echo "$TEXT"; exit 1; }
PASSED=1
say "PASS"
exit 0
