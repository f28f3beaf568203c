# Sourced by the benchmarks: a loopback nginx of their own (sendfile on, no access log)
# serving WORK/www, and free ports for it.

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_nginx WORK PORT [SERVER BLOCKS]: serves WORK/www on PORT, and as the further server
# blocks say (nginx's syntax, each naming its own listen port); returns once PORT answers,
# with nginx's process in $nginx_pid.
start_nginx() {
  local work=$1 port=$2 more=${3:-}
  mkdir -p "$work/logs"
  # nginx's workers run as an unprivileged user when started by root.
  chmod -R a+rX "$work"
  cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/tmp_body;
  proxy_temp_path $work/tmp_proxy;
  fastcgi_temp_path $work/tmp_fastcgi;
  uwsgi_temp_path $work/tmp_uwsgi;
  scgi_temp_path $work/tmp_scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
$more
}
CONF
  nginx -p "$work" -e "$work/logs/error.log" -c "$work/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
  done
}
