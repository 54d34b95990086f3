"""Atom documents of the demo site's data feed (Atom, OpenSearch RSS 1.0 and Media RSS)."""

import re

ATOM_NS = "http://www.w3.org/2005/Atom"
OPENSEARCH_NS = "http://a9.com/-/spec/opensearchrss/1.0/"
MEDIA_NS = "http://search.yahoo.com/mrss/"

_NAMESPACES = 'xmlns="%s" xmlns:openSearch="%s" xmlns:media="%s"' % (ATOM_NS, OPENSEARCH_NS, MEDIA_NS)

# Characters XML 1.0 does not allow in a document, even as references.
_NOT_XML = re.compile("[^\u0009\u000a\u000d\u0020-\ud7ff\ue000-\ufffd\U00010000-\U0010ffff]")


def xml_text(value):
    """Element text: escaped, and without characters that XML cannot carry (a carriage return is kept as a
    reference, since a parser would turn a literal one into a line feed)."""
    value = _NOT_XML.sub("", str(value))
    return value.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\r", "&#13;")


def xml_attribute(value):
    """Attribute value for double quotes; line ends and tabs as references so that they survive."""
    value = xml_text(value).replace('"', "&quot;")
    return value.replace("\t", "&#9;").replace("\n", "&#10;")


class Links:
    """The URLs derived from a video id, all under one public base."""

    def __init__(self, base):
        self.base = base.rstrip("/")

    def entry_id(self, video_id):
        return self.base + "/feeds/api/videos/" + video_id

    def player(self, video_id):
        return self.base + "/v/" + video_id

    def feed_content(self, video_id):
        return self.player(video_id) + "?f=videos&app=youtube_gdata"

    def thumbnail(self, video_id):
        return self.base + "/vi/" + video_id + "/0.jpg"

    def related(self, video_id):
        return self.entry_id(video_id) + "/related"


def _entry_body(video, links, indent):
    p = indent
    keywords = ", ".join(video.keywords)
    lines = [
        "%s<id>%s</id>" % (p, xml_text(links.entry_id(video.video_id))),
        "%s<published>%s</published>" % (p, xml_text(video.published)),
        "%s<updated>%s</updated>" % (p, xml_text(video.published)),
        '%s<title type="text">%s</title>' % (p, xml_text(video.title)),
        '%s<content type="text">%s</content>' % (p, xml_text(video.description)),
        '%s<link rel="alternate" type="text/html" href="%s"/>'
        % (p, xml_attribute(links.player(video.video_id))),
        '%s<link rel="related" type="application/atom+xml" href="%s"/>'
        % (p, xml_attribute(links.related(video.video_id))),
        '%s<link rel="self" type="application/atom+xml" href="%s"/>'
        % (p, xml_attribute(links.entry_id(video.video_id))),
        "%s<author><name>%s</name></author>" % (p, xml_text(video.author)),
        "%s<media:group>" % p,
        '%s  <media:title type="plain">%s</media:title>' % (p, xml_text(video.title)),
        '%s  <media:content url="%s" type="application/x-shockwave-flash" medium="video" isDefault="true" '
        'expression="full" duration="%d"/>'
        % (p, xml_attribute(links.feed_content(video.video_id)), video.duration),
        '%s  <media:thumbnail url="%s" width="120" height="90"/>'
        % (p, xml_attribute(links.thumbnail(video.video_id))),
        '%s  <media:description type="plain">%s</media:description>' % (p, xml_text(video.description)),
        "%s  <media:keywords>%s</media:keywords>" % (p, xml_text(keywords)),
        '%s  <media:player url="%s"/>' % (p, xml_attribute(links.player(video.video_id))),
        "%s</media:group>" % p,
    ]
    return lines


def video_feed(
    videos, total, start_index, items_per_page, links, feed_id, title, updated, self_url, next_url
):  # fmt: skip
    """A feed page: `videos` are the entries of this page, `total` the number of all matches."""
    lines = [
        "<?xml version='1.0' encoding='UTF-8'?>",
        "<feed %s>" % _NAMESPACES,
        "  <id>%s</id>" % xml_text(feed_id),
        "  <updated>%s</updated>" % xml_text(updated),
        '  <title type="text">%s</title>' % xml_text(title),
        '  <link rel="self" type="application/atom+xml" href="%s"/>' % xml_attribute(self_url),
    ]
    if next_url:
        lines.append('  <link rel="next" type="application/atom+xml" href="%s"/>' % xml_attribute(next_url))
    lines += [
        "  <author><name>Bramblenest demo site</name></author>",
        '  <generator version="1.0">Bramblenest demo site</generator>',
        "  <openSearch:totalResults>%d</openSearch:totalResults>" % total,
        "  <openSearch:startIndex>%d</openSearch:startIndex>" % start_index,
        "  <openSearch:itemsPerPage>%d</openSearch:itemsPerPage>" % items_per_page,
    ]
    for video in videos:
        lines.append("  <entry>")
        lines += _entry_body(video, links, "    ")
        lines.append("  </entry>")
    lines.append("</feed>")
    return "\n".join(lines) + "\n"


def video_entry(video, links):
    """One video as a document of its own."""
    lines = ["<?xml version='1.0' encoding='UTF-8'?>", "<entry %s>" % _NAMESPACES]
    lines += _entry_body(video, links, "  ")
    lines.append("</entry>")
    return "\n".join(lines) + "\n"
