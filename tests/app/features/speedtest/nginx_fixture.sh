#!/usr/bin/env bash
# A local stand-in for the speed-test service: nginx on 127.0.0.1 over HTTPS with a throwaway
# CA, the service's two paths, its three headers, and fault locations under path prefixes.
#   nginx_fixture.sh start DIR   makes DIR, writes DIR/port, DIR/ca.pem, DIR/nginx.conf, starts
#   nginx_fixture.sh stop DIR    stops it
# Locations (each also under the prefixes below, as PREFIX/__down and PREFIX/__up):
#   /__down?bytes=N   N pre-made random bytes (N: 0, 1000, 100000, 1000000, 50000000)
#   /__up             the whole body is read, then 200
#   /stall/...        nothing is ever sent
#   /reset/...        1000 body bytes, then the connection is cut
#   /short/...        "Content-Length: 1000000", 1000 bytes, then the connection is cut
#   /e500/...         status 500
#   /e403/__up        status 403 (its /__down works)
# VLM_NGINX_ADDR: the address to listen on and to name in the certificate (default 127.0.0.1).
# VLM_NGINX_EXTRA_CONF, VLM_NGINX_EXTRA_INNER_CONF: files of more locations for the HTTPS server
#   and for the plain upstream server, with @DIR@, @PORT@ and @INNER@ replaced by the fixture's
#   folder, port and upstream port.
set -euo pipefail
cmd="$1"
dir="$2"
addr="${VLM_NGINX_ADDR:-127.0.0.1}"

stop() {
  if [[ -f "$dir/nginx.pid" ]]; then
    local pid
    pid="$(cat "$dir/nginx.pid" 2>/dev/null || true)"
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/nginx.pid"
  fi
  if [[ -f "$dir/body_tmp" ]]; then
    rm -rf "$(cat "$dir/body_tmp")"
    rm -f "$dir/body_tmp"
  fi
}

if [[ "$cmd" == stop ]]; then
  stop
  exit 0
fi

command -v nginx >/dev/null || { echo "nginx is not installed" >&2; exit 1; }
echo_module=/usr/lib/nginx/modules/ngx_http_echo_module.so
[[ -f "$echo_module" ]] || { echo "the nginx echo module is missing ($echo_module)" >&2; exit 1; }

stop
rm -rf "$dir"
mkdir -p "$dir/www/down" "$dir/tmp" "$dir/logs"
# Request bodies land here; memory-backed when possible so that uploads do not wait on a disk.
body_tmp="$dir/tmp/body"
if [[ -d /dev/shm && -w /dev/shm ]]; then
  body_tmp="$(mktemp -d /dev/shm/vlm-speedtest-body.XXXXXX)"
  echo "$body_tmp" > "$dir/body_tmp"
fi

cd "$dir"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -keyout ca.key -out ca.pem -subj "/CN=Velmora test CA" >/dev/null 2>&1
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout server.key -out server.csr -subj "/CN=$addr" >/dev/null 2>&1
printf 'subjectAltName=IP:%s,IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$addr" > san.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile san.ext -out server.pem >/dev/null 2>&1

for n in 0 1000 100000 1000000 50000000; do
  head -c "$n" /dev/urandom > "www/down/$n"
done

user_line=""
[[ "$(id -u)" == 0 ]] && user_line="user root;"

for attempt in $(seq 20); do
  port=$(( 20000 + RANDOM % 30000 ))
  inner=$(( port + 1 ))
  extra_include=""
  extra_inner_include=""
  if [[ -n "${VLM_NGINX_EXTRA_CONF:-}" ]]; then
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@INNER@|$inner|g" "$VLM_NGINX_EXTRA_CONF" > extra.conf
    extra_include="include $dir/extra.conf;"
  fi
  if [[ -n "${VLM_NGINX_EXTRA_INNER_CONF:-}" ]]; then
    sed -e "s|@DIR@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@INNER@|$inner|g" "$VLM_NGINX_EXTRA_INNER_CONF" > extra-inner.conf
    extra_inner_include="include $dir/extra-inner.conf;"
  fi
  cat > nginx.conf <<CONF
load_module $echo_module;
$user_line
worker_processes 2;
pid $dir/nginx.pid;
error_log $dir/logs/error.log warn;
events { worker_connections 1024; }
http {
  default_type application/octet-stream;
  log_format fixture '\$request_method \$uri \$arg_bytes \$status \$request_length \$bytes_sent';
  access_log $dir/logs/access.log fixture;
  client_body_temp_path $body_tmp;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  keepalive_timeout 60s;
  client_max_body_size 0;
  client_body_buffer_size 1m;

  server {
    listen $addr:$port ssl;
    ssl_certificate $dir/server.pem;
    ssl_certificate_key $dir/server.key;
    root $dir/www;
    add_header cf-ray "8f0a1b2c3d4e5f60-LHR" always;
    add_header cf-meta-city "London" always;
    add_header cf-meta-ip "127.0.0.1" always;

    location = /__down { try_files /down/\$arg_bytes =404; }
    location = /__up { echo_read_request_body; echo "ok"; }

    location = /stall/__down { echo_sleep 3600; }
    location = /stall/__up { echo_sleep 3600; }
    location = /reset/__down {
      proxy_pass http://127.0.0.1:$inner/cut;
      proxy_buffering off;
      proxy_read_timeout 300ms;
    }
    location = /reset/__up { echo_read_request_body; echo "ok"; }
    location = /short/__down {
      proxy_pass http://127.0.0.1:$inner/trickle;
      proxy_buffering off;
      proxy_read_timeout 300ms;
    }
    location = /short/__up { echo_read_request_body; echo "ok"; }
    location = /e500/__down { return 500; }
    location = /e500/__up { return 500; }
    location = /e403/__down { try_files /down/\$arg_bytes =404; }
    location = /e403/__up { return 403; }
    $extra_include
  }

  # Upstreams for the cut connections above; plain HTTP, loopback only.
  server {
    listen 127.0.0.1:$inner;
    root $dir/www;
    location = /cut { echo_duplicate 1000 "x"; echo_flush; echo_sleep 3600; }
    location = /trickle { try_files /down/1000000 =404; limit_rate_after 1000; limit_rate 1; }
    $extra_inner_include
  }
}
CONF
  if nginx -e "$dir/logs/error.log" -p "$dir" -c "$dir/nginx.conf" 2>"$dir/logs/start.log"; then
    for _ in $(seq 50); do
      [[ -s "$dir/nginx.pid" ]] && break
      sleep 0.05
    done
    echo "$port" > "$dir/port"
    echo "speedtest nginx on $addr:$port (dir $dir)"
    exit 0
  fi
  grep -q "Address already in use" "$dir/logs/start.log" || { cat "$dir/logs/start.log" >&2; exit 1; }
done
echo "no free port for nginx" >&2
exit 1
