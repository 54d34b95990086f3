"""A small catalogue and a running demo site for tests (the site runs as its own process on a free port)."""

import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SITE_SCRIPT = os.path.join(REPO, "site", "demo_site.py")
PYTHON = "/usr/bin/python3"

sys.path.insert(0, os.path.join(REPO, "site"))
from atom_feed import ATOM_NS, MEDIA_NS, OPENSEARCH_NS  # noqa: E402  (the site's own names)

NS = {"atom": ATOM_NS, "openSearch": OPENSEARCH_NS, "media": MEDIA_NS}

COUNTING = ["count%06d" % i for i in range(45)]


def _video(video_id, title, language, keywords, description="", duration=60, author="demo"):
    return {
        "video_id": video_id,
        "title": title,
        "description": description,
        "author": author,
        "duration": duration,
        "language": language,
        "age_min": 2,
        "age_max": 9,
        "sex": "B",
        "country_id": None,
        "religon_id": None,
        "keywords": keywords,
        "content_type": "VID",
        "published": "2008-05-01T10:00:00.000Z",
        "count_added": 0,
        "count_viewed": 0,
        "count_flagged": 0,
    }


def fixture_videos():
    videos = [
        _video("cats000000a", 'Cats & <Dogs> "together"', "en", ["cats", "dogs", "pets"],
               "Two pets play in the garden.", 65, "Pets & Co"),
        _video("chat_danse1", "Le chat qui danse – été", "fr", ["cats", "dance"],
               "Un chat danse, 100% drôle *vraiment*", 0),
        _video("katze-Tanz1", "Die Katze tanzt", "de", ["cats", "dance"], "Eine Katze tanzt."),
        _video("backslash_1", "Back\\slash 100% * it's fine", "en", ["songs"],
               "Bell\x01 and emoji \U0001F431\r\nsecond line"),
        _video("quotes_amp1", "Literal &amp; and ]]> and 'single'", "en", ["quotes"], "a < b > c"),
        _video("animals0001", "Farm animals", "en", ["animals", "farm"], "Cows and sheep."),
        _video("music000001", "Music for little ones", "en", ["music", "songs"], "Sing along."),
        _video("descOnly001", "Morning walk", "en", ["walk"], "We see cats on the way."),
    ]  # fmt: skip
    for i, video_id in enumerate(COUNTING):
        videos.append(
            _video(video_id, "Counting song %02d" % i, "en", ["counting", "songs", "numbers"], "Count along.",
                   30 + i)  # fmt: skip
        )
    return videos


def write_catalogue(folder, videos=None):
    path = os.path.join(folder, "catalogue.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"videos": fixture_videos() if videos is None else videos}, f, ensure_ascii=False, indent=1)
    return path


class RunningSite:
    """demo_site.py started on a free port with the fixture catalogue; stop() ends it."""

    def __init__(self, *extra_args, videos=None):
        self._folder = tempfile.TemporaryDirectory(prefix="bn-site-test-")
        self.folder = self._folder.name
        self.catalogue = write_catalogue(self.folder, videos)
        self.process = subprocess.Popen(
            [PYTHON, SITE_SCRIPT, "--port", "0", "--port-file", os.path.join(self.folder, "port"), "--quiet",
             "--catalogue", self.catalogue, *extra_args],  # fmt: skip
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
        )
        line = self._read_line(10.0)
        if not line.startswith("listening on "):
            self.stop()
            raise RuntimeError("the site did not start: %r %s" % (line, self.process.stderr.read()))
        self.base = line[len("listening on ") :].strip()
        with open(os.path.join(self.folder, "port")) as f:
            self.port = int(f.read())
        self.host = "127.0.0.1:%d" % self.port  # where it listens (the base may name another host)

    def _read_line(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if ready:
                return self.process.stdout.readline()
            if self.process.poll() is not None:
                return ""
        return ""

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        self._folder.cleanup()


def entries(root):
    return root.findall("atom:entry", NS)


def entry_video_ids(root, base):
    prefix = base + "/feeds/api/videos/"
    ids = []
    for entry in entries(root):
        entry_id = entry.find("atom:id", NS).text
        assert entry_id.startswith(prefix), entry_id
        ids.append(entry_id[len(prefix) :])
    return ids


def opensearch_number(root, name):
    return int(root.find("openSearch:" + name, NS).text)
