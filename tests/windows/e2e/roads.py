#!/usr/bin/env python3
"""Setup.exe end to end under Wine: one road through the window, driven by clicks on a
virtual display, against a loopback server on the build's base URL; then the requests
on the wire, the settings file and the desktop shortcut read back through Windows' own
APIs (setupread.exe), and the boxes' captions.

Usage: roads.py BUILD_DIR SOURCE_DIR ROAD
ROAD: typical-nl, typical-fr, workstation, failing-data, engine-one-byte-off; against a
server that trickles main.zip: cancel-during-download and close-during-download;
close-during-extraction, a main.zip of 3,000 entries closed while it is extracted; and over
https from nginx (no keep-alive), with the road's own authority in the prefix's root
store: https-nginx, and https-other-name (a certificate for another name, in French);
typical-nl-windows7, with Wine reporting Windows 7; corrected-catalogue-fr, with a
corrected French catalogue beside Setup.exe. Setup.exe is copied alone into an empty
folder, as Explorer does when it is started from inside the ZIP: its catalogues are in
it.
small-screen-fr: a 1366 x 768 screen at 192 DPI, where the window must shrink to fit,
and the Cancel question answered with Return (No); a second run whose settings file
names the data on drive D (second-run-elsewhere), a
read-only settings file (read-only-ini), and locations refused before anything is
written (refused-locations); program-in-use, the installed program running, in French.

SETUP_ROAD_DPI sets the prefix's resolution (96 unless given) and SETUP_ROAD_SCREENSHOTS
names a folder for a PNG of the display at each page."""
import datetime
import glob
import hashlib
import http.server
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

BUILD, SOURCE, ROAD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
HTTPS = ROAD.startswith("https-")
SMALL_SCREEN = ROAD == "small-screen-fr"
DPI = 192 if SMALL_SCREEN else int(os.environ.get("SETUP_ROAD_DPI", "96"))
SCREEN = "1366x768x24" if SMALL_SCREEN else "1280x1024x24"
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what, flush=True)


def build_setting(name):
    """A text constant of the settings header the road's program was built with."""
    folder = os.path.join(BUILD, "tests", "windows", "https-road") if HTTPS else \
        os.path.join(BUILD, "generated")
    with open(os.path.join(folder, "BuildSettings.h"), encoding="utf-8") as f:
        match = re.search(r"%s\[\] = \"((?:[^\"\\]|\\.)*)\"" % name, f.read())
    return match.group(1).encode().decode("unicode_escape")


# The French texts that the corrected catalogue beside Setup.exe changes.
CORRECTED = {"Proxy Instellingen": "Paramètres du proxy (corrigé)"} \
    if ROAD == "corrected-catalogue-fr" else {}


def french(text):
    """The French translation of a Dutch window text, as po/fr.po gives it, or as the
    road's corrected catalogue does."""
    return CORRECTED.get(text) or translated(text, "fr")


def corrected_catalogue(mo):
    """po/fr.po with the road's corrections, compiled into mo."""
    with open(os.path.join(SOURCE, "po", "fr.po"), encoding="utf-8") as f:
        catalogue = f.read()
    for dutch, correction in CORRECTED.items():
        entry = 'msgid "%s"\nmsgstr "%s"\n' % (dutch, translated(dutch, "fr"))
        if entry not in catalogue:
            raise SystemExit("po/fr.po holds no one-line entry for " + dutch)
        catalogue = catalogue.replace(entry, 'msgid "%s"\nmsgstr "%s"\n' % (dutch, correction))
    os.makedirs(os.path.dirname(mo))
    subprocess.run(["msgfmt", "--check", "-o", mo, "-"], input=catalogue.encode(), check=True)


def translated(text, language):
    """A text as po/<language>.po translates it."""
    with open(os.path.join(SOURCE, "po", language + ".po"), encoding="utf-8") as f:
        catalogue = f.read()
    for entry in catalogue.split("\n\n"):
        parts = {"msgid": "", "msgstr": ""}
        current = None
        for line in entry.splitlines():
            keyword = re.match(r'^(msgid|msgstr) "(.*)"$', line)
            if keyword:
                current = keyword.group(1)
                parts[current] = keyword.group(2)
            elif current and re.match(r'^"(.*)"$', line):
                parts[current] += line[1:-1]
        if parts["msgid"] == text and parts["msgstr"]:
            return parts["msgstr"].replace('\\"', '"')
    raise SystemExit("no %s text for %s" % (language, text))


class Recorder(http.server.SimpleHTTPRequestHandler):
    """Serves the catalogue folder and keeps every request's head as it arrived."""

    requests = []

    def parse_request(self):
        ok = super().parse_request()
        Recorder.requests.append(self.raw_requestline.decode("latin-1") + str(self.headers))
        return ok

    def log_message(self, *args):
        pass

    # On the slow roads main.zip comes a byte every half second after its first 8 KiB, far
    # longer than any road waits, until the client lets go.
    trickling = threading.Event()
    let_go = threading.Event()

    def do_GET(self):
        if not (ROAD.endswith("-during-download") and self.path.endswith("/main.zip")):
            return super().do_GET()
        path = self.translate_path(self.path)
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body[:8192])
            self.wfile.flush()
            Recorder.trickling.set()
            for byte in body[8192:8192 + 600]:
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
                time.sleep(0.5)
        except OSError:
            Recorder.let_go.set()


class Road:
    def __init__(self, work):
        self.work = work
        self.prefix = os.path.join(work, "prefix")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.processes = []

    # The virtual display, the prefix and the server.
    def start(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", SCREEN,
                                 "-nolisten", "tcp"], pass_fds=[write],
                                stderr=open(os.path.join(self.work, "xvfb.log"), "wb"))
        self.processes.append(xvfb)
        os.close(write)
        # Xvfb may write the number and its line end apart, and stops when it cannot write
        # the end: read the whole line before the pipe closes.
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise SystemExit("Xvfb did not start")
            display += chunk
        display = display.decode().strip()
        os.close(read)
        self.env["DISPLAY"] = ":" + display
        # On a busy machine wineboot now and then fails to start a service of the new
        # prefix (c0000135): it gets a second try in a fresh prefix before the road fails.
        for attempt in (1, 2):
            with tempfile.TemporaryFile() as out:
                made = subprocess.run(["wineboot", "--init"], env=self.env, stdout=out,
                                      stderr=out)
                out.seek(0)
                said = out.read().decode(errors="replace")
            subprocess.run(["wineserver", "-w"], env=self.env)
            if made.returncode == 0:
                break
            if attempt == 2:
                raise SystemExit("wineboot failed twice:\n" + said)
            print("wineboot failed (exit status %d); trying once more in a fresh prefix:\n%s"
                  % (made.returncode, said[-2000:]), flush=True)
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
            shutil.rmtree(self.prefix, ignore_errors=True)
        if DPI != 96:
            # The resolution as Wine's own configuration sets it.
            self.wine("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                      "REG_DWORD", "/d", str(DPI), "/f")
            subprocess.run(["wineserver", "-w"], env=self.env, check=True)
        if ROAD.endswith("-windows7"):
            # Wine then answers every version query as Windows 7 SP1 does.
            subprocess.run(["winecfg", "-v", "win7"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, check=True)
            with open(os.path.join(self.prefix, "system.reg"), encoding="latin-1") as f:
                registry = f.read()
            check('"CurrentVersion"="6.1"' in registry and '"CSDVersion"="Service Pack 1"'
                  in registry, "Wine reports Windows 7 SP1")

        url = urllib.parse.urlsplit(build_setting("kDownloadBaseUrl"))
        www = os.path.join(self.work, "www")
        folder = os.path.join(www, url.path.strip("/"))
        env = dict(os.environ, SETUP_ARCHIVE_PASSWORD=build_setting("kArchivePassword"))
        subprocess.run([os.path.join(SOURCE, "demo", "make-catalogue.sh"),
                        os.path.join(BUILD, "engine", "DelZip179.dll"), folder,
                        os.path.join(BUILD, "demo", "content")], env=env, check=True)
        self.catalogue = folder
        self.url = url
        if HTTPS:
            self.serve_https(www)
            return
        handler = lambda *args: Recorder(*args, directory=www)  # noqa: E731
        self.server = http.server.ThreadingHTTPServer((url.hostname, url.port or 80), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def serve_https(self, www):
        """nginx over TLS on the https build's base URL, closing after every answer, its
        certificate from an authority of this road that the prefix's user trusts."""
        tls = os.path.join(self.work, "tls")
        os.makedirs(tls)

        def openssl(*args):
            subprocess.run(["openssl", *args], cwd=tls, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)

        # RSA: Wine's chain engine now and then finds an ECDSA signature not valid.
        keys = ["-newkey", "rsa:2048", "-nodes"]
        openssl("req", "-x509", *keys, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                "-subj", "/CN=Setup road authority",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")
        name = "other.example" if ROAD == "https-other-name" else "localhost"
        with open(os.path.join(tls, "server.ext"), "w") as f:
            f.write("subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n" % name)
        openssl("req", *keys, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=" + name)
        openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem")
        trusted = self.wine(os.path.join(BUILD, "tests", "windows", "trustca.exe"),
                            "Z:" + os.path.join(tls, "ca.der"))
        check(trusted.returncode == 0, "the road's authority in the prefix's root store")

        self.requests_log = os.path.join(self.work, "nginx", "requests.log")
        os.makedirs(os.path.dirname(self.requests_log))
        conf = os.path.join(self.work, "nginx", "nginx.conf")
        folder = os.path.dirname(conf)
        with open(conf, "w") as f:
            f.write("""daemon off;
master_process off;
pid %(d)s/nginx.pid;
error_log %(d)s/error.log;
events { worker_connections 64; }
http {
  log_format road '$request|$http_host|$http_accept|$http_accept_encoding|$http_user_agent';
  access_log %(log)s road;
  client_body_temp_path %(d)s/body;
  proxy_temp_path %(d)s/proxy;
  fastcgi_temp_path %(d)s/fastcgi;
  uwsgi_temp_path %(d)s/uwsgi;
  scgi_temp_path %(d)s/scgi;
  keepalive_timeout 0;
  server {
    listen 127.0.0.1:%(port)d ssl;
    listen [::1]:%(port)d ssl;
    ssl_certificate %(tls)s/server.pem;
    ssl_certificate_key %(tls)s/server.key;
    root %(www)s;
  }
}
""" % {"d": folder, "log": self.requests_log, "port": self.url.port, "tls": tls, "www": www})
        self.processes.append(subprocess.Popen(
            ["nginx", "-p", folder, "-e", os.path.join(folder, "error.log"), "-c", conf],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.url.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        raise SystemExit("nginx did not start")

    def stop(self):
        if hasattr(self, "server"):
            self.server.shutdown()
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        for process in self.processes:
            process.kill()
            process.wait()

    def wine(self, *args, timeout=60):
        """A Windows program's exit status and output. The output goes through a file: the
        services that Wine starts keep a pipe open long after the program has ended."""
        with tempfile.TemporaryFile() as out:
            done = subprocess.run(["wine", *args], env=self.env, stdout=out,
                                  stderr=subprocess.DEVNULL, timeout=timeout)
            out.seek(0)
            done.stdout = out.read().decode("utf-8", errors="replace")
        return done

    def drive(self, *args, seconds=30):
        """setupdrive.exe with a time limit; its exit status and output."""
        args = list(args)
        args.insert(1, str(seconds))
        done = self.wine(os.path.join(BUILD, "tests", "windows", "setupdrive.exe"), *args,
                         timeout=seconds + 60)
        return done.returncode, done.stdout

    def screenshot(self, what):
        """With SETUP_ROAD_SCREENSHOTS naming a folder, the display as a PNG there."""
        folder = os.environ.get("SETUP_ROAD_SCREENSHOTS")
        if not folder:
            return
        for tool, package in (("xwd", "x11-apps"), ("convert", "imagemagick")):
            if not shutil.which(tool):
                raise SystemExit("SETUP_ROAD_SCREENSHOTS needs %s (apt install %s)" % (tool, package))
        os.makedirs(folder, exist_ok=True)
        name = os.path.join(folder, "%s-%s.png" % (ROAD, re.sub(r"\W+", "-", what).strip("-")))
        picture = subprocess.run(["xwd", "-root", "-silent", "-display", self.env["DISPLAY"]],
                                 capture_output=True)
        subprocess.run(["convert", "xwd:-", name], input=picture.stdout)

    def setup(self):
        """Setup.exe copied alone into an empty folder and started there, as a user starts
        it from the ZIP; the https roads' program knows the https server."""
        delivery = os.path.join(self.work, "delivery")
        program = os.path.join(BUILD, "tests", "windows", "https-road") if HTTPS else \
            os.path.join(BUILD, "app")
        os.makedirs(delivery)
        shutil.copy(os.path.join(program, "Setup.exe"), delivery)
        if CORRECTED:
            corrected_catalogue(os.path.join(delivery, "locale", "fr", "LC_MESSAGES", "default.mo"))
        output = open(os.path.join(self.work, "setup-output.txt"), "wb")
        setup = subprocess.Popen(["wine", os.path.join(delivery, "Setup.exe")], env=self.env,
                                 stdout=output, stderr=output)
        self.processes.append(setup)
        return setup

    def read_back(self, link=None):
        args = [os.path.join(BUILD, "tests", "windows", "setupread.exe"),
                "C:\\KORVANEMAIN\\SETUP.INI"] + ([link] if link else [])
        done = self.wine(*args)
        return dict(line.split("=", 1) for line in done.stdout.splitlines() if "=" in line)


def text(dutch, in_french):
    return french(dutch) if in_french else dutch


def advance(road, button, shown, what, seconds=30):
    """Clicks the button until the page that shows the text comes; a click that Wine's
    input queue lost under load is given again, never more than three times."""
    for _ in range(3):
        road.drive("click", button)
        if road.drive("wait", shown, seconds=seconds)[0] == 0:
            road.screenshot(what)
            return
    check(False, what)


def walk_to_proxy_page(road, in_french):
    """Through the pages to the proxy page, where Next starts the downloads."""
    t = lambda dutch: text(dutch, in_french)  # noqa: E731
    # The first start in a new prefix brings up Wine's own services first.
    check(road.drive("wait", "Kies uw taal", seconds=180)[0] == 0, "the language page shows")
    code, size = road.drive("client", seconds=0)
    if SMALL_SCREEN:
        # Smaller than at the screen's resolution, all of it, buttons too, on the screen.
        width, height = (int(n) for n in size.split())
        check(535 <= width < 1070 and 392 <= height < 784, "a smaller client area: " + size)
        code, frame = road.drive("frame", seconds=0)
        left, top, right, bottom, *work = (int(n) for n in frame.split())
        check(left >= work[0] and top >= work[1] and right <= work[2] and bottom <= work[3],
              "the window within the screen's work area: " + frame)
    else:
        expected = [str((535 * DPI + 48) // 96), str((392 * DPI + 48) // 96)]  # as MulDiv
        check(size.split() == expected,
              "a %s x %s client area at %d DPI, not %s" % (*expected, DPI, size))
    if in_french:
        check(road.drive("click", "Français")[0] == 0, "Français clicked")
    advance(road, "Volgende >", t("Welkom bij het installatie programma "), "the start page")
    advance(road, t("Volgende >"), t("Selecteer een schijf waarop u het programma wenst te installeren"),
            "the drive page")
    advance(road, t("Volgende >"), t("Proxy Instellingen"), "the proxy page")


def walk(road, in_french, data_step):
    """Through the pages to the data page's Next."""
    t = lambda dutch: text(dutch, in_french)  # noqa: E731
    walk_to_proxy_page(road, in_french)
    advance(road, t("Volgende >"), t("Gegevens installeren"), "the data page", seconds=180)
    data_step(t)
    check(road.drive("click", t("Volgende >"))[0] == 0, "Next on the data page")


def expect_requests(road, names):
    """The requests on the wire: their exact bytes from the plain server; what nginx
    logs of them over https."""
    if HTTPS:
        with open(road.requests_log, encoding="latin-1") as f:
            got = f.read().splitlines()
        expected = ["GET %s%s HTTP/1.1|%s|text/html, */*|identity|"
                    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)"
                    % (road.url.path, name, road.url.netloc) for name in names]
        check(got == expected, "the requests nginx saw:\n%r\nexpected\n%r" % (got, expected))
        return
    host = road.url.netloc
    expected = ["GET %s%s HTTP/1.1\r\nHost: %s\r\nAccept: text/html, */*\r\n"
                "Accept-Encoding: identity\r\n"
                "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)\r\n"
                % (road.url.path, name, host) for name in names]
    got = [request.replace("\r\n", "\n").replace("\n", "\r\n") for request in Recorder.requests]
    check([g.rstrip("\r\n") for g in got] == [e.rstrip("\r\n") for e in expected],
          "the requests on the wire:\n%r\nexpected\n%r" % (got, expected))


def install_folder(road):
    """The names of the install folder, as the Linux side sees them."""
    folder = os.path.join(road.prefix, "drive_c", "KORVANEMAIN")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def stopped_at_download(road, in_french, message, requested, left_behind):
    """Next on the proxy page asks for the engine, the error box says why it was refused,
    and the Abort page follows; nothing else was asked for or left behind."""
    t = lambda dutch: text(dutch, in_french)  # noqa: E731
    setup = road.setup()
    walk_to_proxy_page(road, in_french)
    check(road.drive("click", t("Volgende >"))[0] == 0, "Next on the proxy page")
    code, box = road.drive("box", seconds=120)
    check(code == 0 and box.splitlines()[0] == "Setup", "the error box titled Setup: " + box)
    check(message in box, "the box says %r: %s" % (message, box))
    road.drive("answer", "OK")
    check(road.drive("wait", t("Installatie is niet voltooid"))[0] == 0, "the Abort page")
    check(road.drive("click", t("Voltooien"))[0] == 0, "Finish")
    check(road.drive("gone", seconds=30)[0] == 0, "the window closed")
    setup.wait(timeout=60)
    expect_requests(road, requested)
    left = install_folder(road)
    check(left in left_behind, "nothing but %r left behind: %r" % (left_behind, left))


def cancel_by_keyboard(road):
    """Cancel on the proxy page: Return in the question answers No, which is preselected,
    and nothing changes; Oui then leads to the Abort page, without a request."""
    setup = road.setup()
    walk_to_proxy_page(road, True)
    check(road.drive("click", french("&Annuleer"))[0] == 0, "Cancel clicked")
    code, box = road.drive("box", seconds=30)
    check(code == 0, "the Cancel question")
    road.screenshot("the Cancel question")
    road.drive("key", "RETURN", seconds=1)
    check(road.drive("box", seconds=0)[0] != 0, "Return closed the question")
    check(road.drive("wait", french("Proxy Instellingen"))[0] == 0, "still the proxy page")
    check(road.drive("click", french("&Annuleer"))[0] == 0, "Cancel clicked again")
    check(road.drive("answer", translated("&Yes", "fr"))[0] == 0, "Oui")
    check(road.drive("wait", french("Installatie is niet voltooid"))[0] == 0, "the Abort page")
    road.screenshot("the Abort page")
    check(road.drive("click", french("Voltooien"))[0] == 0, "Finish")
    check(road.drive("gone", seconds=30)[0] == 0, "the window closed")
    setup.wait(timeout=60)
    expect_requests(road, [])


def data_drive(road, work):
    """Drive D: a folder of the road's own, as a second fixed drive of the prefix."""
    os.makedirs(os.path.join(work, "shared"), exist_ok=True)
    os.symlink(os.path.join(work, "shared"), os.path.join(road.prefix, "dosdevices", "d:"))
    return os.path.join(work, "shared")


def settings_file(road):
    return os.path.join(road.prefix, "drive_c", "KORVANEMAIN", "SETUP.INI")


def finish(road, setup, t):
    check(road.drive("click", t("Voltooien"))[0] == 0, "Finish")
    check(road.drive("gone", seconds=30)[0] == 0, "the window closed")
    setup.wait(timeout=60)


def second_run_elsewhere(road, work):
    """The settings file names the shop's data on D: the preset empty data set is not
    installed without a question (No preselected); No shows the data page again with D's
    location, and the program keeps pointing at the shop's data."""
    shop = os.path.join(data_drive(road, work), "SHOP", "DATA")
    os.makedirs(shop)
    with open(os.path.join(shop, "WINKEL.DAT"), "w") as f:
        f.write("the shop's own data")
    os.makedirs(os.path.dirname(settings_file(road)))
    with open(settings_file(road), "wb") as f:
        f.write(b"[SETUP]\r\nTAAL=NLB\r\nDATA_DIRECTORY=D:\\SHOP\\DATA\r\n")
    t = lambda dutch: dutch  # noqa: E731
    setup = road.setup()
    walk(road, False, lambda t: None)
    code, box = road.drive("box", seconds=120)
    check(code == 0 and box.splitlines()[0] == "WAARSCHUWING", "the question box: " + box)
    check("D:\\SHOP\\DATA" in box and "C:\\KORVANEMAIN\\DATA" in box,
          "the question names both folders: " + box)
    code, default = road.drive("default", seconds=10)
    check(default.strip().replace("&", "") == "Nee", "No preselected, not " + default)
    road.drive("answer", "Nee")
    code, location = road.drive("text", t("Locatie voor de gegevens"), seconds=30)
    check(location.strip() == "D:\\SHOP", "the recorded location filled in: " + location)
    check(road.drive("click", t("Installeer GEEN gegevens."))[0] == 0, "no data chosen")
    check(road.drive("click", t("Volgende >"))[0] == 0, "Next on the data page again")
    check(road.drive("wait", t("Installatie voltooid"), seconds=120)[0] == 0, "Einde")
    finish(road, setup, t)
    expect_requests(road, ["DelZip179.dll", "main.zip", "upgrade.zip"])
    values = road.read_back()
    check(values.get("TAAL") == "NLB", "TAAL is %r" % values.get("TAAL"))
    check(values.get("DATA_DIRECTORY") == "D:\\SHOP\\DATA",
          "DATA_DIRECTORY kept, not %r" % values.get("DATA_DIRECTORY"))
    with open(os.path.join(shop, "WINKEL.DAT")) as f:
        check(f.read() == "the shop's own data", "the shop's data set stays as it was")
    check(not os.path.exists(os.path.join(road.prefix, "drive_c", "KORVANEMAIN", "DATA")),
          "no empty data set installed")


def read_only_ini(road):
    """A read-only settings file: the report says so and what to do, and the Abort page
    follows; no success page, the file as it was."""
    os.makedirs(os.path.dirname(settings_file(road)))
    with open(settings_file(road), "wb") as f:
        f.write(b"[SETUP]\r\nTAAL=FRB\r\n")
    os.chmod(settings_file(road), 0o444)
    t = lambda dutch: dutch  # noqa: E731
    setup = road.setup()
    walk(road, False, lambda t: None)
    code, box = road.drive("box", seconds=120)
    check(code == 0 and box.splitlines()[0] == "Setup", "the report titled Setup: " + box)
    check("SETUP.INI" in box and "alleen-lezen" in box, "the report names the cause: " + box)
    road.drive("answer", "OK")
    check(road.drive("wait", t("Installatie is niet voltooid"))[0] == 0, "the Abort page")
    check(road.drive("wait", t("Installatie voltooid"), seconds=2)[0] != 0, "no success page")
    finish(road, setup, t)
    with open(settings_file(road), "rb") as f:
        check(f.read() == b"[SETUP]\r\nTAAL=FRB\r\n", "the settings file as it was")
    expect_requests(road, ["DelZip179.dll", "main.zip", "upgrade.zip"])


def refused_locations(road, work):
    """A letter the code page lacks (shown as itself), a network path and a location of
    300 characters: each refused with its reason before anything is written."""
    data_drive(road, work)
    t = lambda dutch: dutch  # noqa: E731
    setup = road.setup()
    walk_to_proxy_page(road, False)
    advance(road, t("Volgende >"), t("Gegevens installeren"), "the data page", seconds=180)
    long_location = "D:\\" + "\\".join(["A" * 99, "A" * 99, "A" * 97])
    for typed, words in (("C:\\Данные", ["Д", "U+0414", "Windows-"]),
                         ("\\\\SERVER\\KORVANE", ["netwerkpad", "stationsletter"]),
                         (long_location, ["te lang", "300 tekens"])):
        check(road.drive("type", t("Locatie voor de gegevens"), typed)[0] == 0, "typed " + typed)
        check(road.drive("click", t("Volgende >"))[0] == 0, "Next with " + typed)
        code, box = road.drive("box", seconds=60)
        check(code == 0 and box.splitlines()[0] == "Setup", "the error box titled Setup: " + box)
        for word in words:
            check(word in box, "the box for %s says %r: %s" % (typed, word, box))
        road.drive("answer", "OK")
        check(road.drive("wait", t("Locatie voor de gegevens"), seconds=30)[0] == 0,
              "the data page again after " + typed)
    check(road.drive("click", t("&Annuleer"))[0] == 0, "Cancel")
    road.drive("answer", "Ja", seconds=30)
    check(road.drive("wait", t("Installatie is niet voltooid"), seconds=30)[0] == 0, "Abort")
    finish(road, setup, t)
    expect_requests(road, ["DelZip179.dll", "main.zip", "upgrade.zip"])
    check(not os.path.exists(settings_file(road)), "no settings file written")
    check(os.listdir(os.path.join(work, "shared")) == [], "nothing written on D")
    check(not os.path.exists(os.path.join(road.prefix, "drive_c", "Данные")),
          "no folder with the refused letter")


def log_delay(road, first, then):
    """The time between two lines of the road's setup log, as the program stamped them."""
    logs = glob.glob(os.path.join(road.prefix, "drive_c", "users", "*", "Temp", "Setup Log*.txt"))
    stamps = {}
    for name in logs:
        with open(name, encoding="utf-8", errors="replace") as f:
            for line in f:
                for key in (first, then):
                    if key in line[25:] and key not in stamps:
                        stamps[key] = datetime.datetime.strptime(line[:23], "%Y-%m-%d %H:%M:%S.%f")
    if len(stamps) < 2:
        return "(not in the log)"
    return "%.3f s" % (stamps[then] - stamps[first]).total_seconds()


def closed_during_extraction(road, work):
    """main.zip of many entries: the close box while it is being extracted ends the run
    there; every file written is whole, and upgrade.zip is never asked for."""
    content = os.path.join(work, "big")
    entries = {"KORVANEMAIN.EXE": b"program\r\n"}
    for i in range(3000):
        entries["FILES/F%04d.TXT" % i] = bytes([65 + i % 26]) * 20000
    for name, data in entries.items():
        os.makedirs(os.path.dirname(os.path.join(content, name)) or content, exist_ok=True)
        with open(os.path.join(content, name), "wb") as f:
            f.write(data)
    archive = os.path.join(road.catalogue, "main.zip")
    os.remove(archive)
    subprocess.run(["zip", "-q", "-r", "-P", build_setting("kArchivePassword"), archive, "."],
                   cwd=content, check=True)
    setup = road.setup()
    walk_to_proxy_page(road, False)
    check(road.drive("click", "Volgende >")[0] == 0, "Next on the proxy page")
    files = os.path.join(road.prefix, "drive_c", "KORVANEMAIN", "FILES")
    for _ in range(1200):
        if os.path.isdir(files) and os.listdir(files):
            break
        time.sleep(0.05)
    check(os.path.isdir(files), "the extraction began")
    closed = time.monotonic()
    check(road.drive("close")[0] == 0, "the close box during the extraction")
    check(road.drive("gone", seconds=60)[0] == 0, "the window closed")
    print("The window was gone %.2f s after the close box." % (time.monotonic() - closed))
    setup.wait(timeout=60)
    expect_requests(road, ["DelZip179.dll", "main.zip"])
    written = 0
    for name, data in entries.items():
        path = os.path.join(road.prefix, "drive_c", "KORVANEMAIN", *name.split("/"))
        if os.path.exists(path):
            written += 1
            with open(path, "rb") as f:
                check(f.read() == data, name + " is whole")
    print("%d of %d entries were written before the extraction stopped." % (written, len(entries)))
    left = [n for folder in (os.path.dirname(files), files) for n in os.listdir(folder)
            if n.lower().startswith(".dz")]
    check(not left, "no temporary file left: %r" % left)


def left_during_download(road, cancel):
    """Next on the proxy page starts the downloads; while main.zip trickles, Cancel (Yes
    to its question) or the close box ends the run at once: the Abort page, or the window
    gone; no request after it, and the partial main.zip removed."""
    setup = road.setup()
    walk_to_proxy_page(road, False)
    check(road.drive("click", "Volgende >")[0] == 0, "Next on the proxy page")
    check(Recorder.trickling.wait(120), "main.zip began to arrive")
    partial = os.path.join(road.prefix, "drive_c", "KORVANEMAIN", "main.zip")
    check(os.path.exists(partial), "main.zip is being written")
    if cancel:
        check(road.drive("click", "Annuleer")[0] == 0, "Cancel during the download")
        code, box = road.drive("box", seconds=30)
        check(code == 0 and box.splitlines()[0] == "WAARSCHUWING", "the question: " + box)
        road.drive("answer", "Ja")
        check(road.drive("wait", "Installatie is niet voltooid")[0] == 0, "the Abort page")
        road.screenshot("the Abort page after Cancel")
        print("The Abort page came %s after Yes, by the setup log." %
              log_delay(road, "Question box: ", "Page 8 Abort"))
        check(road.drive("box", seconds=0)[0] != 0, "no error box after Cancel")
        check(road.drive("click", "Voltooien")[0] == 0, "Finish")
    else:
        closed = time.monotonic()
        check(road.drive("close")[0] == 0, "the close box during the download")
        check(road.drive("gone", seconds=30)[0] == 0, "the window closed")
        print("The window was gone %.2f s after the close box." % (time.monotonic() - closed))
    check(road.drive("gone", seconds=30)[0] == 0, "the window closed")
    setup.wait(timeout=60)
    # The server still had minutes of main.zip to send: the client let go of it.
    check(Recorder.let_go.wait(30), "the download ended before main.zip was sent")
    expect_requests(road, ["DelZip179.dll", "main.zip"])
    check(install_folder(road) == ["DelZip179.dll"],
          "the partial main.zip removed: " + repr(install_folder(road)))


def snapshot(folder):
    """Every file below folder with its bytes' digest and its time stamp."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            found[os.path.relpath(path, folder)] = (digest, os.stat(path).st_mtime_ns)
    return found


def program_in_use(road):
    """A second run while the installed program runs: Next on the proxy page names the
    program in use before anything is fetched, the Abort page follows, and every file of
    the install folder keeps its bytes and its time stamp."""
    folder = os.path.join(road.prefix, "drive_c", "KORVANEMAIN")
    os.makedirs(folder)
    # The program holds its own file as Windows' loader would; Wine's does not.
    shutil.copy(os.path.join(BUILD, "tests", "windows", "holdfile.exe"),
                os.path.join(folder, "KORVANEMAIN.EXE"))
    shutil.copy(os.path.join(BUILD, "engine", "DelZip179.dll"), folder)
    with open(os.path.join(folder, "SETUP.INI"), "wb") as f:
        f.write(b"[SETUP]\r\nTAAL=FRB\r\nDATA_DIRECTORY=C:\\KORVANEMAIN\\DATA\r\n")
    for name in os.listdir(folder):
        os.utime(os.path.join(folder, name), ns=(1577836800 * 10**9, 1577836800 * 10**9))
    before = snapshot(folder)
    held = os.path.join(road.work, "held.txt")
    road.processes.append(subprocess.Popen(
        ["wine", "C:\\KORVANEMAIN\\KORVANEMAIN.EXE", "C:\\KORVANEMAIN\\KORVANEMAIN.EXE"],
        env=road.env, stdout=open(held, "wb"), stderr=subprocess.STDOUT))
    for _ in range(600):
        with open(held, "rb") as f:
            if f.read().startswith(b"held"):
                break
        time.sleep(0.1)
    else:
        raise SystemExit("the running program did not hold its file")
    message = translated("%s is in gebruik door een ander programma. Sluit het bestelprogramma "
                         "en start Setup daarna opnieuw.", "fr") % "C:\\KORVANEMAIN\\KORVANEMAIN.EXE"
    stopped_at_download(road, True, message, [], [sorted(before)])
    check(snapshot(folder) == before, "the install folder as it was: %r" % snapshot(folder))


def run(road, work, in_french):
    road.start()
    if ROAD == "program-in-use":
        program_in_use(road)
        return
    if SMALL_SCREEN:
        cancel_by_keyboard(road)
        return
    if ROAD == "second-run-elsewhere":
        return second_run_elsewhere(road, work)
    if ROAD == "read-only-ini":
        return read_only_ini(road)
    if ROAD == "refused-locations":
        return refused_locations(road, work)
    if ROAD.endswith("-during-download"):
        left_during_download(road, cancel=ROAD.startswith("cancel"))
        return
    if ROAD == "close-during-extraction":
        closed_during_extraction(road, work)
        return
    if ROAD == "engine-one-byte-off":
        engine = os.path.join(road.catalogue, "DelZip179.dll")
        with open(engine, "r+b") as f:
            f.seek(os.path.getsize(engine) // 2)
            byte = f.read(1)
            f.seek(-1, os.SEEK_CUR)
            f.write(bytes([byte[0] ^ 0x01]))
        stopped_at_download(road, False, "De gedownloade uitpakmodule is niet de verwachte.",
                            ["DelZip179.dll"], [["DelZip179.dll"]])
        return
    if ROAD == "https-other-name":
        stopped_at_download(road, True, translated(
            "The server's certificate is not issued to %s", "fr") % "localhost",
            [], [[], ["DelZip179.dll"]])
        return
    if ROAD == "failing-data":
        with open(os.path.join(road.catalogue, "data.zip"), "wb") as f:
            f.write(b"this is no zip archive\n")
    if ROAD == "workstation":
        os.makedirs(os.path.join(work, "shared", "GEDEELD", "DATA"))
        with open(os.path.join(work, "shared", "GEDEELD", "DATA", "WINKEL.DAT"), "w") as f:
            f.write("existing")
        os.symlink(os.path.join(work, "shared"), os.path.join(road.prefix, "dosdevices", "d:"))
    setup = road.setup()

    def data_step(t):
        if ROAD == "workstation":
            check(road.drive("click", t("Installeer GEEN gegevens."))[0] == 0, "no data chosen")
            check(road.drive("type", t("Locatie voor de gegevens"), "D:\\GEDEELD")[0] == 0,
                  "the data location typed")

    walk(road, in_french, data_step)
    t = lambda dutch: text(dutch, in_french)  # noqa: E731
    if ROAD == "failing-data":
        code, box = road.drive("box", seconds=120)
        check(code == 0 and box.splitlines()[0] == "Setup", "the error box titled Setup: " + box)
        check("Unzip Error:" in box or "data.zip" in box, "the box says what failed: " + box)
        road.drive("answer", "OK")
        check(road.drive("wait", t("Installatie is niet voltooid"))[0] == 0, "the Abort page")
    else:
        check(road.drive("wait", t("Installatie voltooid"), seconds=120)[0] == 0, "Einde")
        check(road.drive("box", seconds=0)[0] != 0, "no box on Einde")
    check(road.drive("click", t("Voltooien"))[0] == 0, "Finish")
    check(road.drive("gone", seconds=30)[0] == 0, "the window closed")
    setup.wait(timeout=60)

    names = ["DelZip179.dll", "main.zip", "upgrade.zip"]
    if ROAD != "workstation":
        names.append("data.zip")
    expect_requests(road, names)
    desktop = road.read_back().get("DESKTOP", "")
    values = road.read_back(desktop + "\\KORVANE.lnk")
    language = "FRB" if in_french else "NLB"
    data = {"workstation": "<missing>", "failing-data": "<missing>"}.get(
        ROAD, "C:\\KORVANEMAIN\\DATA")
    marker = {"workstation": "no", "failing-data": "no"}.get(ROAD, "yes")
    expected = {"TAAL": language, "DATA_DIRECTORY": data, "WINKEL_DAT": marker,
                "LINK_LOAD": "0x00000000", "LINK_PATH": "C:\\KORVANEMAIN\\KORVANEMAIN.EXE",
                "LINK_WORKING_DIRECTORY": "C:\\KORVANEMAIN\\", "LINK_DESCRIPTION": "KORVANE",
                "LINK_RESOLVE": "0x00000000"}
    for name, value in expected.items():
        check(values.get(name) == value, "%s is %r, not %r" % (name, value, values.get(name)))
    if ROAD == "workstation":
        with open(os.path.join(work, "shared", "GEDEELD", "DATA", "WINKEL.DAT")) as f:
            check(f.read() == "existing", "the shared data set stays as it was")


def main():
    work = tempfile.mkdtemp(prefix="setup-road-", dir=os.path.join(BUILD, "tests", "windows"))
    road = Road(work)
    try:
        run(road, work, in_french=ROAD in ("typical-fr", "https-other-name", "program-in-use",
                                           "corrected-catalogue-fr", "small-screen-fr"))
    finally:
        road.stop()
    if FAILURES:
        print("%d check(s) failed on the road %s" % (len(FAILURES), ROAD))
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    print("The road %s ends as designed." % ROAD)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *args: sys.exit(1))
    main()
