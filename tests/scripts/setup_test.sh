#!/usr/bin/env bash
# scripts/setup JOB with dpkg-query and apt-get replaced: one query for every package, and
# apt installs only the missing packages that the job needs.
set -euo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# The stand-in dpkg-query says every package is installed except those in $work/missing.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG/dpkg-query.calls"
for a in "$@"; do
  case "$a" in -W|-f=*|--showformat=*) continue ;; esac
  grep -qxF "$a" "$STUB_LOG/missing" 2>/dev/null && continue
  echo "$a install ok installed"
done
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG/apt-get.calls"
STUB
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
export STUB_LOG=$work PATH="$work/bin:$PATH"

fail() { echo "FAIL: $*" >&2; exit 1; }
run() {   # run JOB MISSING...
  local job=$1; shift
  printf '%s\n' "$@" >"$work/missing"
  rm -f "$work/dpkg-query.calls" "$work/apt-get.calls"
  bash "$setup" "$job"
}

# Nothing missing: one query, no apt.
run demo
[ "$(wc -l <"$work/dpkg-query.calls")" -eq 1 ] || fail "demo: dpkg-query ran $(wc -l <"$work/dpkg-query.calls") times"
[ ! -e "$work/apt-get.calls" ] || fail "demo: apt-get ran with nothing missing"

# The demo installs what it runs, not the test servers or clang.
run demo poppler-utils mariadb-server clang
grep -q "install -y -q --no-install-recommends poppler-utils$" "$work/apt-get.calls" || fail "demo: $(cat "$work/apt-get.calls")"

# The tests take the servers, fuzzing takes clang.
run test poppler-utils mariadb-server clang
grep -q "install -y -q --no-install-recommends poppler-utils mariadb-server$" "$work/apt-get.calls" || fail "test: $(cat "$work/apt-get.calls")"
[ "$(wc -l <"$work/dpkg-query.calls")" -eq 1 ] || fail "test: more than one dpkg-query"
run fuzz mariadb-server clang
grep -q "install -y -q --no-install-recommends mariadb-server clang$" "$work/apt-get.calls" || fail "fuzz: $(cat "$work/apt-get.calls")"

# An unknown job is refused.
if bash "$setup" bogus 2>/dev/null; then fail "an unknown job was accepted"; fi
echo "setup: ok"
