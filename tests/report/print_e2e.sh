#!/bin/bash
# Prints the order form for order "17" through the real print system and reads the job back.
#
#   print_e2e.sh PRINT_ORDER_PROGRAM
#
# As root: installs CUPS when missing, starts a scheduler when none runs, installs a backend
# that keeps each job's document as it arrives, adds a raw queue with it and makes the queue
# the default, prints, waits for the job and checks its title and text. Everything it set up
# is taken down again (the scheduler only if this script started it). Without root, or when
# CUPS cannot be installed, the test is skipped (exit code 77).
set -u
export LC_ALL=C.UTF-8
unset CUPS_SERVER PRINTER LPDEST
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

SKIP=77
PROGRAM=${1:?usage: print_e2e.sh PRINT_ORDER_PROGRAM}
NAME=shutterkeep
QUEUE="shutter-e2e-$$"
BACKEND="/usr/lib/cups/backend/$NAME"
WORK=""
CUPSD_PID=""
PREV_DEFAULT=""
QUEUE_ADDED=""

say() { echo "print_e2e: $*"; }
skip() { say "SKIP: $*"; exit $SKIP; }

cleanup() {
    if [ -n "$QUEUE_ADDED" ]; then
        timeout 10 lpadmin -x "$QUEUE" 2>/dev/null
        [ -n "$PREV_DEFAULT" ] && timeout 10 lpadmin -d "$PREV_DEFAULT" 2>/dev/null
    fi
    [ -f "$BACKEND" ] && grep -q "shutter-e2e backend" "$BACKEND" 2>/dev/null && rm -f "$BACKEND"
    if [ -n "$CUPSD_PID" ]; then
        kill "$CUPSD_PID" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$CUPSD_PID" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$CUPSD_PID" 2>/dev/null
    fi
    [ -n "$WORK" ] && rm -rf "$WORK"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] || skip "needs root to install a CUPS backend"
[ -x "$PROGRAM" ] || { say "FAIL: no program $PROGRAM"; exit 1; }

# The print system and the PDF text reader.
if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null || ! command -v pdftotext >/dev/null; then
    say "installing cups and poppler-utils"
    DEBIAN_FRONTEND=noninteractive timeout 45 apt-get install -y -q --no-install-recommends \
        cups cups-client cups-bsd poppler-utils >/dev/null 2>&1 \
        || skip "CUPS is not installed and could not be installed"
fi

scheduler_running() { timeout 5 lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

if ! scheduler_running; then
    say "starting cupsd"
    /usr/sbin/cupsd -f &
    CUPSD_PID=$!
    for _ in $(seq 100); do scheduler_running && break; sleep 0.1; done
    scheduler_running || { say "FAIL: cupsd did not start"; exit 1; }
fi

WORK=$(mktemp -d /tmp/shutter-e2e.XXXXXX)
mkdir -p "$WORK/jobs"

# A backend that stores each job's document and title: <folder>/job-<id>.doc and .title.
cat > "$BACKEND" <<'BACKEND_EOF'
#!/bin/sh
# shutter-e2e backend: keeps each job's document as it arrives.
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
chmod 0700 "$BACKEND"

PREV_DEFAULT=$(timeout 5 lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')
timeout 10 lpadmin -p "$QUEUE" -v "$NAME:$WORK/jobs" -E 2>/dev/null || { say "FAIL: lpadmin -p"; exit 1; }
QUEUE_ADDED=1
timeout 10 lpadmin -d "$QUEUE" || { say "FAIL: lpadmin -d"; exit 1; }
timeout 5 lpstat -d | grep -q "$QUEUE" || { say "FAIL: $QUEUE is not the default printer"; exit 1; }

say "printing order 17 to $QUEUE"
timeout 30 "$PROGRAM" --items 3 --order 17 || { say "FAIL: the print command failed"; exit 1; }

# Wait for the job to complete and its document to arrive.
DOC=""
for _ in $(seq 200); do
    if timeout 5 lpstat -W completed -o "$QUEUE" 2>/dev/null | grep -q "^$QUEUE-"; then
        DOC=$(ls "$WORK"/jobs/job-*.doc 2>/dev/null | head -n 1)
        [ -n "$DOC" ] && break
    fi
    sleep 0.1
done
[ -n "$DOC" ] || { say "FAIL: no completed job on $QUEUE"; timeout 5 lpstat -W all -o; exit 1; }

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
say "PASS"
exit 0
