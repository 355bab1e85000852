# Shared by the web benchmark scripts (sourced, not run): a server on
# 127.0.0.1 for the duration of a script.

# wait_for_port PORT: returns once something answers HTTP on the port (5 s
# at the most).
wait_for_port() {
    for _ in $(seq 50); do
        curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
        sleep 0.1
    done
}

# serve_folder DIR: serves DIR on a free port, sets `port` and `server`
# (the server's process id) and waits until it answers.
serve_folder() {
    port=$((20000 + RANDOM % 20000))
    (cd "$1" && exec python3 -m http.server "$port" --bind 127.0.0.1 > /dev/null 2>&1) &
    server=$!
    wait_for_port "$port"
}
