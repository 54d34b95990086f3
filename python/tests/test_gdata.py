"""Tests of the gdata client package against the real demo site and real sockets."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "python"))
sys.path.insert(0, os.path.join(REPO, "site", "tests"))

import gdata.service  # noqa: E402
import gdata.youtube.service  # noqa: E402
from site_fixture import NS, PYTHON, RunningSite, entry_video_ids, opensearch_number  # noqa: E402


def search_script(host, words, language, start_index):
    """The five lines a search list runs, as the program builds them."""
    uri = (
        "http://" + host + "/feeds/api/videos?vq=" + words.replace(" ", "+")
        + "&orderby=relevance_lang_" + language + "&racy=exclude&start-index=" + str(start_index)
        + "&max-results=20&lr=" + language
    )  # fmt: skip
    return [
        "import gdata.youtube",
        "import gdata.youtube.service",
        "yt_service = gdata.youtube.service.YouTubeService()",
        'uri = "%s"' % uri,
        "RESULTVAR.Value = yt_service.GetYouTubeVideoFeed(uri)",
    ]


def related_script(video_id):
    return [
        "import gdata.youtube",
        "import gdata.youtube.service",
        "yt_service = gdata.youtube.service.YouTubeService()",
        'RESULTVAR.Value = yt_service.GetYouTubeRelatedVideoFeed(video_id="%s")' % video_id,
    ]


class ResultVar:
    Value = None


def run_script(lines):
    result = ResultVar()
    exec("\n".join(lines), {"__name__": "__main__", "RESULTVAR": result})
    return str(result.Value)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class FeedsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix="bn-gdata-")
        with open(os.path.join(cls.downloads, "big.bin"), "wb") as f:
            f.write(b"x" * 100000)
        cls.site = RunningSite("--downloads", cls.downloads, "--fail-downloads-after", "500")
        cls.saved_host = gdata.youtube.service.DEFAULT_HOST
        gdata.youtube.service.DEFAULT_HOST = cls.site.host

    @classmethod
    def tearDownClass(cls):
        gdata.youtube.service.DEFAULT_HOST = cls.saved_host
        cls.site.stop()
        shutil.rmtree(cls.downloads)

    def test_search_script_leaves_the_feed_text(self):
        text = run_script(search_script(self.site.host, "counting songs", "en", 20))
        self.assertIsInstance(text, str)
        root = ET.fromstring(text)
        self.assertEqual(opensearch_number(root, "totalResults"), 47)
        self.assertEqual(opensearch_number(root, "startIndex"), 20)
        self.assertEqual(len(root.findall("atom:entry", NS)), 20)

    def test_related_script_leaves_the_feed_text(self):
        root = ET.fromstring(run_script(related_script("chat_danse1")))
        self.assertEqual(entry_video_ids(root, self.site.base), ["katze-Tanz1", "cats000000a"])

    def test_non_ascii_texts_arrive_decoded(self):
        root = ET.fromstring(run_script(related_script("cats000000a")))
        titles = [e.find("media:group/media:title", NS).text for e in root.findall("atom:entry", NS)]
        self.assertEqual(titles, ["Le chat qui danse – été", "Die Katze tanzt"])

    def test_search_words_that_are_not_uri_characters(self):
        # Search words reach the URI unescaped; each must arrive as typed.
        cases = [
            ("été", "fr", ["chat_danse1"]),
            ("100%", "en", ["backslash_1"]),
            ("cats#", "fr", ["chat_danse1"]),  # a "#" must not cut off the rest of the query
            ("farm <animals>", "en", ["animals0001"]),
            ("%C3%A9t%C3%A9", "fr", ["chat_danse1"]),  # escapes already present stay escapes
        ]
        for words, language, expected in cases:
            with self.subTest(words):
                root = ET.fromstring(run_script(search_script(self.site.host, words, language, 1)))
                self.assertEqual(entry_video_ids(root, self.site.base), expected)

    def test_failures_raise_with_clear_messages(self):
        closed = free_port()
        service = gdata.youtube.service.YouTubeService()
        cases = [
            (lambda: service.GetYouTubeRelatedVideoFeed(video_id="zzzzzzzzzzz"),
             "HTTP 404 Not Found for http://%s/feeds/api/videos/zzzzzzzzzzz/related" % self.site.host),
            (lambda: service.GetYouTubeVideoFeed("http://%s/feeds/api/videos?start-index=0" % self.site.host),
             "HTTP 400 Bad Request for http://%s/feeds/api/videos?start-index=0" % self.site.host),
            (lambda: gdata.youtube.service.YouTubeService(host="127.0.0.1:%d" % closed)
             .GetYouTubeRelatedVideoFeed(video_id="cats000000a"),
             "cannot reach http://127.0.0.1:%d/feeds/api/videos/cats000000a/related: Connection refused"
             % closed),
            (lambda: service.GetYouTubeVideoFeed("ftp://%s/feeds/api/videos" % self.site.host),
             "unsupported URI (only http and https are accepted): ftp://%s/feeds/api/videos"
             % self.site.host),
            (lambda: service.GetYouTubeVideoFeed("http://%s/downloads/big.bin" % self.site.host),
             "incomplete answer from http://%s/downloads/big.bin: 500 of 100000 bytes arrived"
             % self.site.host),
        ]  # fmt: skip
        for call, message in cases:
            with self.subTest(message):
                with self.assertRaises(gdata.service.RequestError) as caught:
                    call()
                self.assertEqual(str(caught.exception), message)

    def test_the_related_video_id_is_escaped_in_the_path(self):
        with self.assertRaises(gdata.service.RequestError) as caught:
            gdata.youtube.service.YouTubeService().GetYouTubeRelatedVideoFeed(video_id="a/b?c d")
        self.assertIn("/feeds/api/videos/a%2Fb%3Fc%20d/related", str(caught.exception))
        self.assertEqual(caught.exception.status, 404)


class TimeLimitTest(unittest.TestCase):
    def test_a_server_that_never_answers_is_given_up(self):
        with socket.socket() as silent:
            silent.bind(("127.0.0.1", 0))
            silent.listen()  # the connection is accepted by the system, and nothing is ever sent
            port = silent.getsockname()[1]
            service = gdata.youtube.service.YouTubeService(host="127.0.0.1:%d" % port, total_timeout=1)
            with self.assertRaises(gdata.service.RequestError) as caught:
                service.GetYouTubeRelatedVideoFeed(video_id="cats000000a")
        self.assertEqual(
            str(caught.exception),
            "no complete answer from http://127.0.0.1:%d/feeds/api/videos/cats000000a/related within 1 s"
            % port,
        )

    def test_a_slow_trickle_is_given_up_too(self):
        # Every byte comes well within the time limit of a single read, but the answer as a whole does not:
        # the client must give up while the server is still sending (it would stop on its own after 60 bytes).
        stop = threading.Event()
        sent = []
        with socket.socket() as server:
            server.bind(("127.0.0.1", 0))
            server.listen()

            def trickle():
                connection, _ = server.accept()
                with connection:
                    connection.recv(4096)
                    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")
                    for _ in range(60):
                        if stop.wait(0.2):
                            return
                        try:
                            connection.sendall(b"x")
                        except OSError:
                            return
                        sent.append(1)

            thread = threading.Thread(target=trickle, daemon=True)
            thread.start()
            service = gdata.youtube.service.YouTubeService(host="127.0.0.1:%d" % server.getsockname()[1],
                                                           total_timeout=1.5)  # fmt: skip
            try:
                with self.assertRaises(gdata.service.RequestError) as caught:
                    service.GetYouTubeVideoFeed("http://127.0.0.1:%d/feed" % server.getsockname()[1])
                bytes_sent_when_given_up = len(sent)
            finally:
                stop.set()
                thread.join(5)
        self.assertIn("no complete answer", str(caught.exception))
        self.assertLess(bytes_sent_when_given_up, 60)


class HostSettingTest(unittest.TestCase):
    """Where the service's host comes from: the build's _settings module, or the fallback."""

    def run_in_copy(self, settings_text, code):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copytree(os.path.join(REPO, "python", "gdata"), os.path.join(folder, "gdata"),
                            ignore=shutil.ignore_patterns("__pycache__", "_settings.py"))  # fmt: skip
            if settings_text is not None:
                with open(os.path.join(folder, "gdata", "youtube", "_settings.py"), "w") as f:
                    f.write(settings_text)
            command = [PYTHON, "-c", code]
            result = subprocess.run(command, cwd=folder, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_without_build_settings_the_local_site_is_used(self):
        code = "import gdata.youtube.service as s; print(s.YouTubeService().host)"
        self.assertEqual(self.run_in_copy(None, code), "127.0.0.1:8765")

    def test_the_build_writes_the_host(self):
        cmake = shutil.which("cmake")
        if cmake is None:
            self.skipTest("cmake is not installed")
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "configure.cmake")
            with open(script, "w") as f:
                f.write('configure_file("${IN}" "${OUT}" @ONLY)\n')
            out = os.path.join(folder, "_settings.py")
            subprocess.run(
                [cmake, "-DIN=" + os.path.join(REPO, "python", "gdata", "youtube", "_settings.py.in"),
                 "-DOUT=" + out, "-DBRAMBLENEST_VIDEO_API_HOST=videos.test:8123", "-P", script],
                check=True, capture_output=True,
            )  # fmt: skip
            with open(out) as f:
                settings_text = f.read()
        code = "import gdata.youtube.service as s; print(s.DEFAULT_HOST, s.YouTubeService(host='h:1').host)"
        self.assertEqual(self.run_in_copy(settings_text, code), "videos.test:8123 h:1")

    def test_an_unfilled_template_falls_back(self):
        with open(os.path.join(REPO, "python", "gdata", "youtube", "_settings.py.in")) as f:
            template = f.read()
        code = "import gdata.youtube.service as s; print(s.DEFAULT_HOST)"
        self.assertEqual(self.run_in_copy(template, code), "127.0.0.1:8765")


if __name__ == "__main__":
    unittest.main()
