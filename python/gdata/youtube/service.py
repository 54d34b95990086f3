"""The video site's data API as Bramblenest's search scripts use it:

    import gdata.youtube
    import gdata.youtube.service
    yt_service = gdata.youtube.service.YouTubeService()
    feed = yt_service.GetYouTubeVideoFeed(uri)                    # a search feed page
    feed = yt_service.GetYouTubeRelatedVideoFeed(video_id="...")  # videos related to one video

str(feed) is the feed's Atom XML document. Failures raise gdata.service.RequestError.
"""

import urllib.parse

from gdata.service import CONNECT_TIMEOUT, TOTAL_TIMEOUT, Error, RequestError, fetch_text

__all__ = ["DEFAULT_HOST", "Error", "RequestError", "YouTubeService", "YouTubeVideoFeed"]

# Used when the build has not written _settings.py (running from the source tree).
FALLBACK_HOST = "127.0.0.1:8765"


def _built_in_host():
    try:
        from gdata.youtube import _settings
    except ImportError:
        return FALLBACK_HOST
    host = str(getattr(_settings, "API_HOST", "")).strip()
    if not host or "@" in host:  # missing, or a template that was copied without being filled in
        return FALLBACK_HOST
    return host


# host[:port] of the data API that new services use; a test may set it before creating a service.
DEFAULT_HOST = _built_in_host()


class YouTubeVideoFeed:
    """A fetched feed: str() gives the Atom XML document as text."""

    def __init__(self, text, uri):
        self.text = text
        self.uri = uri

    def __str__(self):
        return self.text

    def ToString(self):
        return self.text

    def __repr__(self):
        return "<YouTubeVideoFeed %s, %d characters>" % (self.uri, len(self.text))


class YouTubeService:
    def __init__(self, host=None, connect_timeout=CONNECT_TIMEOUT, total_timeout=TOTAL_TIMEOUT):
        self.host = (host or DEFAULT_HOST).strip()
        self.connect_timeout = connect_timeout
        self.total_timeout = total_timeout

    def GetYouTubeVideoFeed(self, uri):
        """Fetches the feed at `uri` (http or https)."""
        return YouTubeVideoFeed(fetch_text(uri, self.connect_timeout, self.total_timeout), uri)

    def GetYouTubeRelatedVideoFeed(self, uri=None, video_id=None):
        """Fetches the feed of videos related to `video_id` (or the related feed at `uri`)."""
        if uri is None:
            if not video_id:
                raise RequestError("GetYouTubeRelatedVideoFeed needs a video_id or a uri")
            quoted = urllib.parse.quote(str(video_id), safe="")
            uri = "http://%s/feeds/api/videos/%s/related" % (self.host, quoted)
        return self.GetYouTubeVideoFeed(uri)
