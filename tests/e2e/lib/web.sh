# A web server on loopback for the update tests: nginx with a configuration
# written into the script's scratch folder (its pid, logs and temporary
# files there too; nothing of the system's nginx is read), optionally with
# TLS from a certificate authority made here with openssl, and the fault
# proxy (fault_proxy.py) in front of it. Source after common.sh:
#
#   web_start "$tmp"            # serves $tmp/www on $WEB_PORT (http)
#   web_start_tls "$tmp"        # also https on $WEB_TLS_PORT, CA in $WEB_CA
#   proxy_start "$tmp"          # $PROXY_PORT; its mode in $tmp/proxy.mode
#   proxy_mode "close-after 5000"
#   serve_records 20000         # $tmp/www/astorb.dat.gz, a new Last-Modified
#
# Every address is 127.0.0.1; nothing else is ever contacted.

WEB_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# A port nobody listens on now, from the kernel.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

web_need() {
  command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]] || skip "nginx is not installed (Debian nginx-light)"
  command -v python3 >/dev/null || skip "python3 is not installed (the fault proxy)"
}

nginx_program() { command -v nginx || echo /usr/sbin/nginx; }

# wait_for_port PORT: until something accepts there, 10 s at most.
wait_for_port() {
  python3 - "$1" <<'PY' || return 1
import socket, sys, time
end = time.time() + 10
while time.time() < end:
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY
}

# web_config DIR: nginx.conf for DIR/www, http on WEB_PORT and, when
# WEB_TLS_PORT is set, https with DIR/tls/server.{crt,key}; /private/ is
# DIR/www for the users of DIR/htpasswd ("user:{PLAIN}password" lines).
web_config() {
  local dir=$1 tls=""
  if [[ -n ${WEB_TLS_PORT-} ]]; then
    tls="server { listen 127.0.0.1:$WEB_TLS_PORT ssl; server_name localhost;
      ssl_certificate $dir/tls/server.crt; ssl_certificate_key $dir/tls/server.key;
      root $dir/www;
      location /to-http { return 302 http://127.0.0.1:$WEB_PORT/astorb.dat.gz; } }"
  fi
  local user=""
  ((EUID == 0)) && user="user root;"
  cat >"$dir/nginx.conf" <<CONF
$user
worker_processes 1;
daemon off;
pid $dir/nginx.pid;
error_log $dir/nginx-error.log;
events { worker_connections 64; }
http {
  access_log $dir/nginx-access.log;
  client_body_temp_path $dir/nginx-tmp/body;
  proxy_temp_path $dir/nginx-tmp/proxy;
  fastcgi_temp_path $dir/nginx-tmp/fastcgi;
  uwsgi_temp_path $dir/nginx-tmp/uwsgi;
  scgi_temp_path $dir/nginx-tmp/scgi;
  default_type application/octet-stream;
  types { application/gzip gz; text/html html; }
  server {
    listen 127.0.0.1:$WEB_PORT;
    root $dir/www;
    location /moved { return 301 /astorb.dat.gz; }
    location /to-file { return 302 file:///etc/passwd; }
    # Answers that may pass, with a Retry-After of each form, and one that
    # will not.
    location = /busy.gz { add_header Retry-After 1 always; return 503; }
    location = /busy-until.gz { add_header Retry-After "Thu, 01 Jan 2015 00:00:00 GMT" always; return 503; }
    location = /busy-long.gz { add_header Retry-After 86400 always; return 429; }
    location = /not-implemented.gz { return 501; }
    # Basic authorization, against the users of DIR/htpasswd.
    location /private/ {
      alias $dir/www/;
      auth_basic "vantrel test";
      auth_basic_user_file $dir/htpasswd;
    }
  }
  $tls
}
CONF
}

web_start() {
  local dir=$1
  web_need
  mkdir -p "$dir/www" "$dir/nginx-tmp"
  WEB_PORT=$(free_port)
  web_config "$dir"
  "$(nginx_program)" -p "$dir" -c "$dir/nginx.conf" -e "$dir/nginx-error.log" 2>"$dir/nginx.err" &
  WEB_PID=$!
  wait_for_port "$WEB_PORT" || { cat "$dir/nginx.err" "$dir/nginx-error.log" >&2 2>/dev/null; skip "nginx did not start on 127.0.0.1:$WEB_PORT"; }
  if [[ -n ${WEB_TLS_PORT-} ]]; then
    wait_for_port "$WEB_TLS_PORT" || skip "nginx did not listen for TLS on 127.0.0.1:$WEB_TLS_PORT"
  fi
}

# A throwaway CA and a certificate for 127.0.0.1 and localhost signed by
# it; a second CA that signed nothing here ($WEB_OTHER_CA).
make_test_ca() {
  local dir=$1/tls
  command -v openssl >/dev/null || skip "openssl is not installed"
  mkdir -p "$dir"
  (
    cd "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantrel test CA" \
      -keyout ca.key -out ca.crt
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Another CA" \
      -keyout other.key -out other.crt
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >ext.cnf
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
      -extfile ext.cnf -out server.crt
  ) >"$1/openssl.log" 2>&1 || { cat "$1/openssl.log" >&2; skip "openssl could not make a test CA"; }
  WEB_CA=$dir/ca.crt
  WEB_OTHER_CA=$dir/other.crt
}

web_start_tls() {
  make_test_ca "$1"
  WEB_TLS_PORT=$(free_port)
  web_start "$1"
}

proxy_start() {
  local dir=$1
  echo pass >"$dir/proxy.mode"
  : >"$dir/proxy.log"
  PROXY_PORT=$(free_port)
  python3 "$WEB_LIB_DIR/fault_proxy.py" "$PROXY_PORT" "$WEB_PORT" "$dir/proxy.mode" "$dir/proxy.log" \
    2>"$dir/proxy.err" &
  PROXY_PID=$!
  PROXY_DIR=$dir
  wait_for_port "$PROXY_PORT" || { cat "$dir/proxy.err" >&2; skip "the fault proxy did not start"; }
}

proxy_mode() { echo "$*" >"$PROXY_DIR/proxy.mode"; }

web_stop() {
  if [[ -n ${PROXY_PID-} ]]; then kill "$PROXY_PID" 2>/dev/null || true; wait "$PROXY_PID" 2>/dev/null || true; fi
  if [[ -n ${WEB_PID-} ]]; then kill "$WEB_PID" 2>/dev/null || true; wait "$WEB_PID" 2>/dev/null || true; fi
  PROXY_PID=""
  WEB_PID=""
}

# new_last_modified FILE: a modification time for FILE that no file served
# before had, so that nginx's Last-Modified (whole seconds) and its ETag
# (made from the time and the size) are new without waiting for the clock:
# one second past the last one given, counted from a day ago.
new_last_modified() {
  WEB_LAST_MODIFIED=$((${WEB_LAST_MODIFIED:-$(($(date +%s) - 86400))} + 1))
  touch -d "@$WEB_LAST_MODIFIED" "$1"
}

# serve_records N [NAME]: N numbered records as DIR/www/NAME (astorb.dat.gz),
# gzip without a name or time in its header, so the same N gives the same
# bytes; a new Last-Modified each time.
serve_records() {
  numbered_records "$1" | gzip -n >"$WEB_DIR/www/${2:-astorb.dat.gz}.new"
  new_last_modified "$WEB_DIR/www/${2:-astorb.dat.gz}.new"
  mv "$WEB_DIR/www/${2:-astorb.dat.gz}.new" "$WEB_DIR/www/${2:-astorb.dat.gz}"
}

# update_scratch: $tmp with www/, the ELM folder $elm and the cache $cache,
# removed with the servers on exit; run_update [ARGS...] runs the program
# in a clean environment with status in $status, standard output in
# $tmp/out and standard error in $tmp/err; the variables in the array
# UPDATE_ENV (NAME=VALUE) are added to its environment.
update_scratch() {
  tmp=$(mktemp -d)
  chmod 755 "$tmp"
  WEB_DIR=$tmp
  elm=$tmp/elm
  cache=$tmp/cache
  mkdir -p "$tmp/www" "$tmp/home"
  trap 'web_stop; update_cleanup_more; rm -rf "$tmp"' EXIT
}
update_cleanup_more() { :; }

run_update() {
  status=0
  env -i PATH=/usr/bin:/bin HOME="$tmp/home" LC_ALL=C ${UPDATE_ENV[@]+"${UPDATE_ENV[@]}"} "$program" update --output "$elm" --mkdir \
    --cache "$cache" "$@" </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
}

# elm_stamps: every ELM file with its modification time to the nanosecond
# and its inode, for "nothing was rewritten".
elm_stamps() { (cd "$elm" && stat -c '%n %y %i' -- *.elm | sort); }
