#!/usr/bin/env bash
# A private Firebird 3 server for the tests: its own folder, security database, lock
# folder and a free port on 127.0.0.1, with a password made now.
#   fbserver.sh start DIR   starts it and writes DIR/server.env (port, user, password, pid)
#   fbserver.sh stop DIR    stops it and removes DIR
# FBSERVER_PORT asks for a given port (a server started again where it was), FBSERVER_PASSWORD
# for a given password; the alias
# "ohmvista_test" names DIR/data/alias.fdb.
# Any failure to start exits non-zero: the tests that need the server then fail.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] && [ "$dir" != / ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

fblib=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$fblib" ] || fblib=$(dirname "$(find /usr/lib -path '*/firebird/3.0/plugins' -type d -print -quit)")
server=/usr/sbin/firebird

# A process that has ended but was not reaped yet counts as gone.
alive() {
  local st
  st=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$st" ] && [ "${st:0:1}" != Z ]
}

stop_server() {
  local pid
  [ -f "$dir/server.pid" ] || return 0
  pid=$(cat "$dir/server.pid")
  if alive "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      alive "$pid" || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/server.pid"
}

listening() {
  ss -ltnH "sport = :$1" 2>/dev/null | grep -q .
}

case "$cmd" in
start)
  [ -x "$server" ] || { echo "Firebird server missing: $server (package firebird3.0-server)" >&2; exit 1; }
  stop_server
  rm -rf "$dir"
  mkdir -p "$dir/lock" "$dir/data"
  dir=$(cd "$dir" && pwd)
  for f in plugins lib UDF firebird.msg; do
    [ -e "$fblib/$f" ] && ln -s "$fblib/$f" "$dir/$f"
  done
  # The character sets are copied: through a linked folder the engine knows none of them.
  cp -rL "$fblib/intl" "$dir/intl"
  cp /etc/firebird/3.0/databases.conf /etc/firebird/3.0/plugins.conf "$dir/"
  printf '\nohmvista_test = %s\n' "$dir/data/alias.fdb" >> "$dir/databases.conf"
  cp /var/lib/firebird/3.0/system/security3.fdb "$dir/security3.fdb"
  chmod 0660 "$dir/security3.fdb"

  # FBSERVER_PASSWORD keeps the password of a server started again, as a real one keeps its users.
  password=${FBSERVER_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)}
  [ ${#password} -ge 8 ] || { echo "no password made" >&2; exit 1; }

  # A free port: a random one that nothing listens on.
  port=${FBSERVER_PORT:-}
  for _ in $(seq 1 50); do
    [ -n "$port" ] && break
    p=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    if ! listening "$p"; then port=$p; break; fi
  done
  [ -n "$port" ] || { echo "no free port found" >&2; exit 1; }

  cat > "$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
UdfAccess = None
ServerMode = Super
CONF

  # The password is set through the embedded engine before the server runs; it is
  # read from standard input so it never shows in a process list.
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$password" \
    | FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" isql-fb -q -user SYSDBA "$dir/security3.fdb" > "$dir/isql.log" 2>&1 \
    || { cat "$dir/isql.log" >&2; echo "could not set the server password" >&2; exit 1; }

  FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" setsid "$server" > "$dir/server.log" 2>&1 < /dev/null &
  pid=$!
  echo "$pid" > "$dir/server.pid"
  for _ in $(seq 1 150); do
    listening "$port" && break
    alive "$pid" || break
    sleep 0.1
  done
  if ! listening "$port"; then
    echo "Firebird server did not start on 127.0.0.1:$port" >&2
    cat "$dir/server.log" >&2 || true
    [ -f "$dir/firebird.log" ] && tail -20 "$dir/firebird.log" >&2
    stop_server
    exit 1
  fi
  umask 077
  cat > "$dir/server.env" <<ENV
OHMVISTA_FB_HOST=127.0.0.1
OHMVISTA_FB_PORT=$port
OHMVISTA_FB_USER=SYSDBA
OHMVISTA_FB_PASSWORD=$password
OHMVISTA_FB_PID=$pid
OHMVISTA_FB_DATA=$dir/data
ENV
  echo "Firebird server on 127.0.0.1:$port (pid $pid)"
  ;;
stop)
  stop_server
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
