#include "content/feed_parser.h"

#include "content/script_engine.h"
#include "platform/nest_error.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <charconv>
#include <climits>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct TFreeDoc {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TFreeParserCtxt {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// libxml2 is safe to use from several threads once it has been initialised, which must happen once first.
void InitialiseParser() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

const xmlChar* Chars(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// An element whose local name is name (its qualified name can only equal name when it has no prefix).
bool IsElementNamed(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, Chars(name));
}

bool InNamespace(const xmlNode* node, const char* href) {
    return node->ns != nullptr && xmlStrEqual(node->ns->href, Chars(href));
}

// The first child element named name (and in namespace href, when given).
const xmlNode* FirstChild(const xmlNode* parent, const char* name, const char* href = nullptr) {
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (IsElementNamed(child, name) && (href == nullptr || InNamespace(child, href)))
            return child;
    }
    return nullptr;
}

// The character data below node (text and CDATA of it and its descendants). Entity references are never
// expanded; a feed cannot hold any, since documents with a document type declaration are refused.
void AppendText(const xmlNode* first, std::string& out) {
    for (const xmlNode* node = first; node != nullptr; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content != nullptr)
                out.append(reinterpret_cast<const char*>(node->content));
        } else if (node->type == XML_ELEMENT_NODE) {
            AppendText(node->children, out);
        }
    }
}

// The character data of the nodes from first on (one text node, the usual case, is converted directly).
QString TextOf(const xmlNode* first) {
    if (first == nullptr)
        return QString();
    if (first->next == nullptr && first->type == XML_TEXT_NODE && first->content != nullptr)
        return QString::fromUtf8(reinterpret_cast<const char*>(first->content));
    std::string text;
    AppendText(first, text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Text(const xmlNode* element) {
    return TextOf(element->children);
}

// The value of the element's attribute name (without namespace); empty when it has none.
QString Attribute(const xmlNode* element, const char* name) {
    for (const xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns == nullptr && xmlStrEqual(attr->name, Chars(name)))
            return TextOf(attr->children);
    }
    return QString();
}

int TotalFromText(const QString& text) {
    const std::string digits = text.trimmed().toStdString();
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 10);
    if (begin == end || error != std::errc() || stop != end)
        throw ENestError(QStringLiteral("The feed's total result count '") + text +
                         QStringLiteral("' is not a whole number."));
    return value;
}

// The entry as a candidate video, or nothing when an element is missing or a url is not a web url.
std::optional<TFeedEntry> ReadEntry(const xmlNode* entry) {
    // One pass over the entry's children and one over the group's, keeping the first of each name.
    const xmlNode* id = nullptr;
    const xmlNode* group = nullptr;
    for (const xmlNode* child = entry->children; child != nullptr && (id == nullptr || group == nullptr);
         child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (id == nullptr && IsElementNamed(child, "id"))
            id = child;
        else if (group == nullptr && IsElementNamed(child, "group") &&
                 InNamespace(child, FeedNamespaces::Media))
            group = child;
    }
    if (id == nullptr || group == nullptr)
        return std::nullopt;
    const xmlNode* title = nullptr;
    const xmlNode* content = nullptr;
    const xmlNode* thumbnail = nullptr;
    const xmlNode* description = nullptr;
    for (const xmlNode* child = group->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (title == nullptr && IsElementNamed(child, "title"))
            title = child;
        else if (content == nullptr && IsElementNamed(child, "content"))
            content = child;
        else if (thumbnail == nullptr && IsElementNamed(child, "thumbnail"))
            thumbnail = child;
        else if (description == nullptr && IsElementNamed(child, "description"))
            description = child;
    }
    if (title == nullptr || content == nullptr || thumbnail == nullptr || description == nullptr)
        return std::nullopt;

    TFeedEntry result;
    result.Url = PlayerUrl(Attribute(content, "url"));
    result.Thumbnail = Attribute(thumbnail, "url");
    if (!IsWebUrl(result.Url) || !IsWebUrl(result.Thumbnail))
        return std::nullopt;
    result.VideoId = Text(id);
    result.Title = Text(title);
    result.Duration = Attribute(content, "duration");
    result.Description = Text(description);
    return result;
}

TFeed ReadFeed(const xmlNode* root) {
    TFeed feed;
    if (const xmlNode* total = FirstChild(root, "totalResults", FeedNamespaces::OpenSearch))
        feed.TotalResults = TotalFromText(Text(total));
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (!IsElementNamed(child, "entry"))
            continue;
        if (std::optional<TFeedEntry> entry = ReadEntry(child))
            feed.Entries.push_back(std::move(*entry));
        else
            ++feed.SkippedEntries;
    }
    return feed;
}

// The first error the parser reports (the later ones follow from it).
struct TFirstError {
    bool Set = false;
    int Line = 0;
    QString Message;
};

void KeepFirstError(void* userData, xmlErrorPtr error) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    auto* first = static_cast<TFirstError*>(ctxt->_private);
    if (first == nullptr || first->Set || error == nullptr || error->level < XML_ERR_ERROR)
        return;
    first->Set = true;
    first->Line = error->line;
    first->Message = QString::fromUtf8(error->message ? error->message : "unknown error").trimmed();
}

TFeed Parse(const char* data, std::size_t size, const char* encoding) {
    InitialiseParser();
    if (size > static_cast<std::size_t>(INT_MAX))
        throw ENestError(std::string("The feed is too large."));
    std::unique_ptr<xmlParserCtxt, TFreeParserCtxt> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw ENestError(std::string("The feed parser could not be created."));
    TFirstError firstError;
    ctxt->_private = &firstError;
    ctxt->sax->serror = &KeepFirstError;
    // No network, no entity substitution, no document type loading, libxml2's size limits kept; errors are
    // collected in the context instead of being printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, TFreeDoc> doc(
        xmlCtxtReadMemory(ctxt.get(), data, static_cast<int>(size), nullptr, encoding, options));
    if (!doc || !ctxt->wellFormed) {
        const xmlError* last = xmlCtxtGetLastError(ctxt.get());
        if (!firstError.Set && last != nullptr && last->message != nullptr) {
            firstError.Set = true;
            firstError.Line = last->line;
            firstError.Message = QString::fromUtf8(last->message).trimmed();
        }
        if (!firstError.Set)
            throw ENestError(std::string("The feed is not well-formed XML."));
        throw ENestError(QStringLiteral("The feed is not well-formed XML (line ") +
                         QString::number(firstError.Line) + QStringLiteral("): ") + firstError.Message);
    }
    // The parser (with its copy of the input) goes before the tree is read; the tree keeps its dictionary.
    ctxt.reset();
    if (doc->intSubset != nullptr || doc->extSubset != nullptr)
        throw ENestError(std::string("The feed carries a document type declaration, which is not accepted."));
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr)
        throw ENestError(std::string("The feed has no document element."));
    return ReadFeed(root);
}

} // namespace

TFeed ParseFeed(std::string_view xml) {
    return Parse(xml.data(), xml.size(), nullptr);
}

TFeed ParseFeedText(const QString& xml) {
    const QByteArray utf8 = xml.toUtf8();
    return Parse(utf8.constData(), static_cast<std::size_t>(utf8.size()), "UTF-8");
}

QString PlayerUrl(const QString& contentUrl) {
    const qsizetype query = contentUrl.indexOf(QLatin1Char('?'));
    return query < 0 ? contentUrl : contentUrl.left(query);
}

bool IsWebUrl(const QString& url) {
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString RunFeedScript(TScriptEngine& engine, const QStringList& scriptLines) {
    return WithPrefix(ScriptErrorPrefix, [&] { return engine.RunAndRead(scriptLines); });
}

TFeed FetchFeed(TScriptEngine& engine, const QStringList& scriptLines) {
    return WithPrefix(ScriptErrorPrefix, [&] { return ParseFeedText(RunFeedScript(engine, scriptLines)); });
}
