"""The demo site's catalogue: loading data/catalogue.json and answering searches over it."""

import json
import re

VIDEO_ID = re.compile(r"^[A-Za-z0-9_-]{11}$")
_WORD = re.compile(r"\w+")

# Weights of a search word found in each field.
_TITLE_WEIGHT = 3
_KEYWORD_WEIGHT = 2
_DESCRIPTION_WEIGHT = 1


class CatalogueError(Exception):
    pass


def words_of(text):
    """Lower-case words of a text (letters, digits and underscores of any script)."""
    return _WORD.findall(text.casefold())


def _word_matches(word, tokens):
    """A search word matches a whole word, or the beginning of one when it has three letters or more."""
    if len(word) >= 3:
        return any(token.startswith(word) for token in tokens)
    return word in tokens


class Video:
    __slots__ = (
        "index", "video_id", "title", "description", "author", "duration", "language", "keywords",
        "published", "count_viewed", "_title_words", "_keyword_words", "_description_words",
    )  # fmt: skip

    def __init__(self, index, record):
        self.index = index
        self.video_id = record["video_id"]
        self.title = record["title"]
        self.description = record.get("description", "")
        self.author = record.get("author", "")
        self.duration = record.get("duration", 0)
        self.language = record.get("language", "")
        self.keywords = list(record.get("keywords", []))
        self.published = record.get("published", "2008-01-01T00:00:00.000Z")
        self.count_viewed = record.get("count_viewed", 0)
        self._title_words = set(words_of(self.title))
        self._keyword_words = set(w for k in self.keywords for w in words_of(k))
        self._description_words = set(words_of(self.description))

    def relevance(self, words):
        """Weighted count of the search words found in the title, keywords and description."""
        score = 0
        for word in words:
            if _word_matches(word, self._title_words):
                score += _TITLE_WEIGHT
            if _word_matches(word, self._keyword_words):
                score += _KEYWORD_WEIGHT
            if _word_matches(word, self._description_words):
                score += _DESCRIPTION_WEIGHT
        return score


def _check_record(position, record, seen):
    where = "video %d" % (position + 1)
    if not isinstance(record, dict):
        raise CatalogueError("%s is not an object" % where)
    video_id = record.get("video_id")
    if not isinstance(video_id, str) or not VIDEO_ID.match(video_id):
        raise CatalogueError("%s: video_id %r is not 11 characters of A-Z a-z 0-9 _ -" % (where, video_id))
    if video_id in seen:
        raise CatalogueError("%s: video_id %s appears twice" % (where, video_id))
    where += " (%s)" % video_id
    if not isinstance(record.get("title"), str):
        raise CatalogueError("%s: title missing or not a text" % where)
    for key in ("description", "author", "language", "published"):
        if key in record and not isinstance(record[key], str):
            raise CatalogueError("%s: %s is not a text" % (where, key))
    for key in ("duration", "count_viewed"):
        value = record.get(key, 0)
        if not isinstance(value, int) or isinstance(value, bool) or value < 0:
            raise CatalogueError("%s: %s is not a whole number >= 0" % (where, key))
    keywords = record.get("keywords", [])
    if not isinstance(keywords, list) or not all(isinstance(k, str) for k in keywords):
        raise CatalogueError("%s: keywords is not a list of texts" % where)


class Catalogue:
    def __init__(self, records):
        seen = set()
        self.videos = []
        for position, record in enumerate(records):
            _check_record(position, record, seen)
            seen.add(record["video_id"])
            self.videos.append(Video(position, record))
        self._by_id = {video.video_id: video for video in self.videos}

    @classmethod
    def load(cls, path):
        try:
            with open(path, encoding="utf-8") as f:
                document = json.load(f)
        except OSError as e:
            raise CatalogueError("cannot read %s: %s" % (path, e.strerror or e)) from e
        except (ValueError, UnicodeDecodeError) as e:
            raise CatalogueError("%s is not valid JSON: %s" % (path, e)) from e
        if not isinstance(document, dict) or not isinstance(document.get("videos"), list):
            raise CatalogueError('%s: expected {"videos": [...]} at the top' % path)
        try:
            return cls(document["videos"])
        except CatalogueError as e:
            raise CatalogueError("%s: %s" % (path, e)) from e

    def get(self, video_id):
        return self._by_id.get(video_id)

    def search(self, text, language="", orderby=""):
        """Videos matching any word of `text` (all videos when it has none), best first.

        `language` keeps only videos in that language when not empty. `orderby` "relevance_lang_xx" puts
        videos in language xx first, "published" the newest first, "viewCount" the most watched first;
        anything else orders by relevance. Equal videos keep catalogue order.
        """
        words = list(dict.fromkeys(words_of(text)))
        language = language.strip().casefold()
        found = []
        for video in self.videos:
            if language and video.language.casefold() != language:
                continue
            score = video.relevance(words) if words else 0
            if words and score == 0:
                continue
            found.append((video, score))

        preferred = ""
        if orderby.startswith("relevance_lang_"):
            preferred = orderby[len("relevance_lang_") :].casefold()
        # Python's sort is stable: videos that compare equal stay in catalogue order.
        if orderby == "published":
            found.sort(key=lambda vs: vs[0].published, reverse=True)
        elif orderby == "viewCount":
            found.sort(key=lambda vs: -vs[0].count_viewed)
        else:
            found.sort(key=lambda vs: (bool(preferred) and vs[0].language.casefold() != preferred, -vs[1]))
        return [video for video, _ in found]

    def related(self, video):
        """Other videos sharing at least one keyword with `video`, most shared keywords first."""
        keywords = set(k.casefold() for k in video.keywords)
        found = []
        for other in self.videos:
            if other is video:
                continue
            shared = len(keywords & set(k.casefold() for k in other.keywords))
            if shared:
                found.append((-shared, other.index, other))
        found.sort(key=lambda item: item[:2])
        return [other for _, _, other in found]

