#!/usr/bin/env python3
"""The pendant's soak: starts `orvaform pendant` on a copy of the examples
and sends it, over loopback, a bounded mix of requests from a few clients,
each with an event stream open: an editor (form opens, inserts, value
lists, accepts and cancels, program reads), an operator (dialog answers,
acknowledgements) and a robot panel (key presses, jogs, touch-ups,
watches). Reports the server's resident memory over the run and every
request that failed; fails when the memory grew in the later thirds of the
run (more than 1 percent of the figure after the warm-up), when a request
failed, or when a program file was lost or torn.

  pendant_soak.py --orvaform PATH [--requests N] [--seed S] [--work DIR] [--no-memory-check]

A short run (--no-memory-check) checks the requests and the files only: in
a few thousand requests the cell's bounded journals are still filling.

Exit status 0 when all held, 1 otherwise, 2 for a wrong call.
"""
import argparse
import http.client
import json
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

# The pendant's HTTP interface in one place: what the clients call.
TOKEN_HEADER = "X-Pendant-Token"
API = {
    "state": "/api/v1/state",
    "program": "/api/v1/program",
    "open": "/api/v1/form/open",
    "insert": "/api/v1/form/insert",
    "set": "/api/v1/form/set",
    "accept": "/api/v1/form/accept",
    "cancel": "/api/v1/form/cancel",
    "ack": "/api/v1/messages/ack",
    "answer": "/api/v1/dialogs/answer",
    "press": "/api/v1/keys/press",
    "jog": "/api/v1/robot/jog",
    "touchup": "/api/v1/robot/touchup",
    "watch": "/api/v1/watch",
    "events": "/api/v1/events",
}

# What the examples offer the clients: programs with the entries (1-based
# lines of the editor) that hold inline forms and motions to points.
FORM_ENTRIES = [("R1/Program/pick.src", 2), ("R1/Program/pick.src", 4), ("R1/Program/measure.src", 2)]
MOTION_ENTRIES = [("R1/Program/pick.src", 3), ("R1/Program/pick.src", 5)]
INSERT_FORMS = ["GRIPPER", "PROBE"]
VALUE_LISTS = {"GRIPPER": ["%P 4:OPEN, 7:{n}", "%P 4:CLOSE, 7:{n}", "%P 9:{t}"],
               "PROBE": ["%P 6:{n}"]}
KEYS = ["GRIP_OPEN", "GRIP_CLOSE", "VACUUM", "PROBE_ASK", "PROBE_DONE"]
WATCHED = ["PARTS", "GRIPPER_SHUT", "VACUUM_ON", "$SPEED_SCALE", "PROBE_ANSWER[]", "NOT_DECLARED"]

# Answers a race between the clients may give: a message gone before it
# was answered, a touch-up whose dialog is still waiting, and the watch of
# a name on purpose undeclared.
TOLERATED = {("answer", 404), ("ack", 404), ("touchup", 409), ("press", 409), ("watch", 404)}


def quick_ack(connection):
    """Acknowledges the answer's first part at once: the server writes its
    header and body apart, and a delayed acknowledgement would hold the
    body back for tens of milliseconds on a kept-alive connection."""
    if connection.sock is not None and hasattr(socket, "TCP_QUICKACK"):
        connection.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)


class Pendant:
    """The server process and the address it serves on."""

    def __init__(self, orvaform, programs, packages):
        self.process = subprocess.Popen(
            [orvaform, "pendant", "--programs", programs, "--packages", packages, "--in-place", "--port", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.port = None
        self.token = None
        for line in self.process.stdout:
            match = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", line)
            if match:
                self.port, self.token = int(match.group(1)), match.group(2)
                break
        if self.port is None:
            raise SystemExit("pendant soak: the pendant did not start")
        threading.Thread(target=self.process.stdout.read, daemon=True).start()

    def resident_kb(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        self.process.terminate()
        return self.process.wait(timeout=30)


class Tally:
    """Requests sent, failures and tolerated refusals, shared by the clients."""

    def __init__(self, limit):
        self.limit = limit
        self.sent = 0
        self.failures = []
        self.tolerated = {}
        self.events = 0
        self.lock = threading.Lock()

    def take(self):
        with self.lock:
            if self.sent >= self.limit:
                return False
            self.sent += 1
            return True

    def failed(self, what, detail):
        with self.lock:
            self.failures.append(f"{what}: {detail}")

    def tolerate(self, name, status):
        with self.lock:
            self.tolerated[(name, status)] = self.tolerated.get((name, status), 0) + 1


class EventStream(threading.Thread):
    """One open event stream; keeps the latest data of each event."""

    def __init__(self, pendant, tally):
        super().__init__(daemon=True)
        self.pendant, self.tally = pendant, tally
        self.latest = {}
        self.lock = threading.Lock()
        self.connection = http.client.HTTPConnection("127.0.0.1", pendant.port, timeout=30)
        self.connection.request("GET", API["events"], headers={TOKEN_HEADER: pendant.token})
        self.response = self.connection.getresponse()
        if self.response.status != 200:
            raise SystemExit(f"pendant soak: the event stream answered {self.response.status}")

    def run(self):
        name, data = None, []
        try:
            for raw in self.response:
                line = raw.decode("utf-8").rstrip("\n")
                if line.startswith("event: "):
                    name = line[7:]
                elif line.startswith("data: "):
                    data.append(line[6:])
                elif not line and name:
                    try:
                        value = json.loads("\n".join(data))
                    except ValueError:
                        self.tally.failed("events", f"event {name} carries no JSON")
                        value = None
                    with self.lock:
                        self.latest[name] = value
                    with self.tally.lock:
                        self.tally.events += 1
                    name, data = None, []
        except (OSError, http.client.HTTPException):
            pass  # the server ended the stream at its end

    def get(self, name):
        with self.lock:
            return self.latest.get(name)


class Client(threading.Thread):
    def __init__(self, pendant, tally, seed):
        super().__init__(daemon=True)
        self.pendant, self.tally = pendant, tally
        self.rng = random.Random(seed)
        self.connection = http.client.HTTPConnection("127.0.0.1", pendant.port, timeout=30)
        self.stream = EventStream(pendant, tally)
        self.stream.start()

    def call(self, name, body=None, query=""):
        """Sends one request; None when the request limit is reached."""
        if not self.tally.take():
            raise StopIteration
        path = API[name] + query
        method = "GET" if body is None else "POST"
        payload = None if body is None else json.dumps(body)
        for attempt in range(2):
            try:
                self.connection.request(method, path, body=payload,
                                        headers={TOKEN_HEADER: self.pendant.token, "Content-Type": "application/json"})
                quick_ack(self.connection)
                response = self.connection.getresponse()
                text = response.read()
                break
            except (OSError, http.client.HTTPException) as e:
                self.connection.close()
                if attempt == 1:
                    self.tally.failed(f"{method} {path}", f"no answer ({e})")
                    return None
        if response.status == 200:
            try:
                return json.loads(text)
            except ValueError:
                self.tally.failed(f"{method} {path}", "the answer is no JSON")
                return None
        if (name, response.status) in TOLERATED:
            self.tally.tolerate(name, response.status)
        else:
            self.tally.failed(f"{method} {path} {payload or ''}", f"{response.status} {text[:200].decode('utf-8', 'replace')}")
        return None

    def run(self):
        try:
            while True:
                self.step()
        except StopIteration:
            pass
        except Exception as e:  # a fault of the client itself is a failure too
            self.tally.failed(type(self).__name__, repr(e))


class Editor(Client):
    """Opens forms, changes values, accepts or cancels; reads programs."""

    def __init__(self, pendant, tally, seed, programs):
        super().__init__(pendant, tally, seed)
        self.programs = programs  # program -> number of entries at the start
        self.steps = 0

    def value_list(self, form):
        pattern = self.rng.choice(VALUE_LISTS[form])
        return pattern.format(n=self.rng.randrange(0, 101, 5), t=self.rng.choice(["0.5", "1", "1.5"]))

    def step(self):
        self.steps += 1
        if self.steps % 50 == 0:
            return self.read_programs()
        if self.rng.random() < 0.3:
            program, entry = self.rng.choice(FORM_ENTRIES)
            form = self.rng.choice(INSERT_FORMS)
            inserted = self.call("insert", {"program": program, "entry": entry, "form": form})
            if inserted is None:
                return
            form_id = inserted["formId"]
            self.call("set", {"formId": form_id, "list": self.value_list(form)})
            self.call("cancel", {"formId": form_id})  # an accepted insert would grow the program for good
            return
        program, entry = self.rng.choice(FORM_ENTRIES)
        opened = self.call("open", {"program": program, "entry": entry})
        if opened is None:
            return
        form = "PROBE" if "measure" in program else "GRIPPER"
        form_id = opened["formId"]
        for _ in range(self.rng.randint(1, 3)):
            self.call("set", {"formId": form_id, "list": self.value_list(form)})
        self.call("accept" if self.rng.random() < 0.5 else "cancel", {"formId": form_id})

    def read_programs(self):
        for program, count in self.programs.items():
            answer = self.call("program", query=f"?name={program}")
            if answer is not None and len(answer.get("entries", [])) != count:
                self.tally.failed(f"program {program}", f"{len(answer.get('entries', []))} entries, not {count}")


class Operator(Client):
    """Answers the dialogs and acknowledges the messages its stream shows."""

    def __init__(self, pendant, tally, seed):
        super().__init__(pendant, tally, seed)
        self.done = set()

    def step(self):
        shown = [m for m in (self.stream.get("messages") or []) if m.get("handle") not in self.done]
        if not shown:
            if self.rng.random() < 0.05:
                self.call("ack", {"handle": 0})
            else:
                self.call("state")
                time.sleep(0.001)
            return
        item = shown[0]
        self.done.add(item["handle"])
        if item.get("kind") == "dialog":
            answers = item.get("answers") or [{"answer": 0}]
            self.call("answer", {"handle": item["handle"], "answer": self.rng.choice(answers)["answer"]})
        else:
            self.call("ack", {"handle": item["handle"]})


class Robot(Client):
    """Presses status keys, jogs, touches points up and watches variables."""

    def step(self):
        roll = self.rng.random()
        if roll < 0.35:
            self.call("press", {"key": self.rng.choice(KEYS)})
        elif roll < 0.7:
            axes = [self.rng.uniform(-30, 30), -90 + self.rng.uniform(-10, 10), 90, 0, self.rng.uniform(-20, 20), 0]
            self.call("jog", {"axes": axes})
        elif roll < 0.85:
            program, entry = self.rng.choice(MOTION_ENTRIES)
            self.call("touchup", {"program": program, "entry": entry})
        else:
            self.call("watch", {"name": self.rng.choice(WATCHED)})


def check_program_files(root, originals):
    """Lost or torn program files: every file still there and whole."""
    problems = []
    for relative in originals:
        path = os.path.join(root, relative)
        if not os.path.isfile(path):
            problems.append(f"{relative}: lost")
            continue
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        lines = [line.strip() for line in text.splitlines() if line.strip()]
        if relative.endswith(".src"):
            whole = lines and lines[0].upper().startswith("DEF ") and lines[-1].upper() == "END"
            folds = sum(1 for l in lines if l.upper().startswith(";FOLD")) == sum(1 for l in lines if l.upper() == ";ENDFOLD")
            if not (whole and folds):
                problems.append(f"{relative}: torn")
        elif relative.endswith(".dat"):
            if not (lines and lines[0].upper().startswith("DEFDAT") and lines[-1].upper() == "ENDDAT"):
                problems.append(f"{relative}: torn")
    for folder, _, names in os.walk(root):
        for name in names:
            if ".tmp-" in name:
                problems.append(f"{os.path.relpath(os.path.join(folder, name), root)}: a temporary file was left")
    return problems


def main():
    parser = argparse.ArgumentParser(description="the pendant's soak")
    parser.add_argument("--orvaform", required=True)
    parser.add_argument("--requests", type=int, default=1000000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", help="where the copy of the examples goes (default: a temporary folder)")
    parser.add_argument("--no-memory-check", action="store_true", help="report the memory, do not judge it")
    parser.add_argument("--examples", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
    args = parser.parse_args()
    if args.requests < 30:
        parser.error("--requests needs 30 or more")

    work = args.work or tempfile.mkdtemp(prefix="pendant-soak-")
    programs = os.path.join(work, "programs")
    packages = os.path.join(work, "packages")
    shutil.rmtree(programs, ignore_errors=True)
    shutil.rmtree(packages, ignore_errors=True)
    shutil.copytree(os.path.join(args.examples, "programs"), programs)
    shutil.copytree(os.path.join(args.examples, "packages"), packages)
    originals = [os.path.relpath(os.path.join(d, n), programs) for d, _, ns in os.walk(programs) for n in ns]

    pendant = Pendant(args.orvaform, programs, packages)
    tally = Tally(args.requests)
    start = time.time()
    ok = True
    try:
        probe = Client(pendant, Tally(10), args.seed)  # reads the programs' sizes before the run
        counts = {p: len(probe.call("program", query=f"?name={p}")["entries"]) for p, _ in FORM_ENTRIES}
        clients = [Editor(pendant, tally, args.seed, counts), Operator(pendant, tally, args.seed + 1),
                   Robot(pendant, tally, args.seed + 2)]
        for client in clients:
            client.start()

        marks = [("warm-up", args.requests // 20), ("1/3", args.requests // 3), ("2/3", 2 * args.requests // 3)]
        figures = {}
        tenth = max(1, args.requests // 10)
        next_report = tenth
        while any(c.is_alive() for c in clients):
            time.sleep(0.02)
            with tally.lock:
                sent = tally.sent
            for label, at in marks:
                if label not in figures and sent >= at:
                    figures[label] = pendant.resident_kb()
                    print(f"pendant soak: server memory after {label} ({sent} requests): {figures[label]} KB", flush=True)
            if sent >= next_report:
                print(f"pendant soak: {sent} requests, {time.time() - start:.0f} s, server memory "
                      f"{pendant.resident_kb()} KB, {len(tally.failures)} failed", flush=True)
                next_report += tenth
        for client in clients:
            client.join()
        figures["end"] = pendant.resident_kb()
        warm = figures.get("warm-up", figures["end"])
        allowed = warm // 100
        grown = {label: figures["end"] - figures[label] for label in ("1/3", "2/3") if label in figures}
        print(f"pendant soak: {tally.sent} requests in {time.time() - start:.0f} s, {tally.events} events received")
        print(f"pendant soak: server memory at the end: {figures['end']} KB (warm-up {warm} KB; "
              + ", ".join(f"{v:+d} KB since {k}" for k, v in grown.items()) + f"; at most {allowed} KB allowed)")
        if not args.no_memory_check and any(v > allowed for v in grown.values()):
            print("pendant soak: the server's memory grew in the later thirds of the run")
            ok = False
        for (name, status), count in sorted(tally.tolerated.items()):
            print(f"pendant soak: refused as a race between the clients allows: {name} {status}: {count}")
        for failure in tally.failures:
            print(f"pendant soak: failed: {failure}")
        if tally.failures:
            ok = False
    finally:
        status = pendant.stop()
    if status != 0:
        print(f"pendant soak: the pendant ended with status {status}")
        ok = False
    problems = check_program_files(programs, originals)
    for problem in problems:
        print(f"pendant soak: program file {problem}")
    ok = ok and not problems
    print(f"pendant soak: {'passed' if ok else 'FAILED'}; {len(tally.failures)} failed requests, "
          f"{len(problems)} program files lost or torn")
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
