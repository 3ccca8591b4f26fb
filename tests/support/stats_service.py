#!/usr/bin/env python3
# A small statistics service of our own for the tests: HTTPS on 127.0.0.1 (a free port chosen
# by the system and written to PORT_FILE once it listens), records in memory, the four
# operations of the game's form protocol at /zavbuddy2.php.
#   stats_service.py PORT_FILE CERT KEY LOG
# Every request is appended to LOG as one line: the raw form body.
# The file LOG.mode, read at every request, may hold "garbage" (answer bytes that are no XML) or
# "error" (answer result="error"); otherwise the service answers normally.
import http.server
import os
import ssl
import sys
import threading
import urllib.parse

port_file, cert, key, log = sys.argv[1:5]
lock = threading.Lock()
state = {"mode": "normal", "keys": {}, "towers": {}, "levels": [], "next": 1}


def reply(body):
    return ('<?xml version="1.0"?>\n<ZavResponse result="ok">%s</ZavResponse>' % body).encode()


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def answer(form):
    op = form.get("op", "")
    if op == "GetPlayerKey":
        hw, name = form.get("hwkey", ""), form.get("name", "")
        player_key = "k%04d%s" % (state["next"], hw[:8])
        state["next"] += 1
        state["keys"][player_key] = name
        return reply("<playerkey>%s</playerkey><countrycode>nz</countrycode><name>%s</name>"
                     % (player_key, esc(name)))
    player_key = form.get("playerkey", "")
    if player_key not in state["keys"]:
        return b'<ZavResponse result="error" message="unknown player key"/>'
    if op == "SetTolvStat":
        state["towers"][player_key] = dict(form)
        ranked = sorted(state["towers"].values(), key=lambda t: -float(t.get("height", "0")))
        rank = 1 + [t.get("playerkey") for t in ranked].index(player_key)
        return reply("<rank>%d</rank>" % rank)
    if op == "SetLevelStats":
        state["levels"].append(dict(form))
        return reply("")
    if op == "GetTolvStats":
        rows = []
        for i, (k, t) in enumerate(sorted(state["towers"].items())):
            rows.append('<HighTowerStat player_id="%d" player_name="%s" height="%s" '
                        'ballCount="%s" ballCountAttached="%s" countryCode="NZ" '
                        'timeModified="2026-12-15 06:%02d" dateModified="2026-12-15"/>'
                        % (i + 1, esc(state["keys"][k]), esc(t.get("height", "")),
                           esc(t.get("ballCount", "")), esc(t.get("ballCountAttached", "")), i))
        return reply("<stats>%s</stats>" % "".join(rows))
    return b'<ZavResponse result="error" message="unknown operation"/>'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n) if n > 0 else b""
        with lock:
            try:
                with open(log + ".mode") as f:
                    state["mode"] = f.read().strip()
            except OSError:
                state["mode"] = "normal"
            with open(log, "ab") as f:
                f.write(body + b"\n")
            form = dict(urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True))
            if state["mode"] == "garbage":
                out = b"\x00<<not xml at all\xff"
            elif state["mode"] == "error":
                out = b'<ZavResponse result="error" message="service asleep"/>'
            else:
                out = answer(form)
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(out)))
        self.end_headers()
        self.wfile.write(out)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
