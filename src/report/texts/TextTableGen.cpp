// Build-time tool: turns the checked-in text tables into a source file that
// carries them as data, and a header with one function per text constant.
//
//   ks_texts_gen <ReportTexts.tsv> <CompilerMessages.tsv> <out.cpp> <out.h>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readFile(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::vector<std::string> split(const std::string& line, char sep)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto pos = line.find(sep, start);
        parts.push_back(line.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

std::vector<std::string> dataLines(const std::string& text)
{
    std::vector<std::string> lines = split(text, '\n');
    std::vector<std::string> out;
    for (std::size_t i = 1; i < lines.size(); ++i) {  // line 0 names the columns
        std::string l = lines[i];
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (!l.empty())
            out.push_back(l);
    }
    return out;
}

void writeBytes(std::ostream& out, const char* name, const std::string& data)
{
    out << "extern const unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 20 == 0)
            out << "\n ";
        out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ',';
    }
    out << " 0\n};\nextern const unsigned long " << name << "Size = " << data.size() << "ul;\n";
}

bool isIdentifier(const std::string& s)
{
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: ks_texts_gen texts.tsv messages.tsv out.cpp out.h\n";
        return 2;
    }
    std::string texts, messages;
    if (!readFile(argv[1], texts) || !readFile(argv[2], messages)) {
        std::cerr << "ks_texts_gen: cannot read the tables\n";
        return 1;
    }

    std::ostringstream header;
    header << "// Generated from ReportTexts.tsv; do not edit.\n#pragma once\n"
              "#include \"report/texts/ReportTexts.h\"\n\n";
    std::string currentModule;
    std::set<std::string> keys;
    int index = 0;
    for (const std::string& line : dataLines(texts)) {
        const auto cols = split(line, '\t');
        if (cols.size() != 3 || !isIdentifier(cols[0]) || !isIdentifier(cols[1])) {
            std::cerr << "ks_texts_gen: bad row: " << line << '\n';
            return 1;
        }
        if (!keys.insert(cols[0] + "." + cols[1]).second) {
            std::cerr << "ks_texts_gen: duplicate key " << cols[0] << '.' << cols[1] << '\n';
            return 1;
        }
        // Texts of control classes are reached through the class itself.
        const bool module = cols[0].rfind("m", 0) == 0;
        if (module) {
            if (cols[0] != currentModule) {
                if (!currentModule.empty())
                    header << "} // namespace " << currentModule << "\n\n";
                currentModule = cols[0];
                header << "namespace " << currentModule << " {\n";
            }
            header << "inline const QString& " << cols[1] << "(QStringView language = {}) { return reporttexts::detail::textAt("
                   << index << ", language); }\n";
        }
        ++index;
    }
    if (!currentModule.empty())
        header << "} // namespace " << currentModule << "\n";

    for (const std::string& line : dataLines(messages)) {
        const auto cols = split(line, '\t');
        if (cols.size() != 2 || keys.count(cols[1]) == 0) {
            std::cerr << "ks_texts_gen: bad compiler message row: " << line << '\n';
            return 1;
        }
    }

    std::ostringstream source;
    source << "// Generated from ReportTexts.tsv and CompilerMessages.tsv; do not edit.\n"
              "namespace reporttexts::detail {\n";
    writeBytes(source, "kTextTable", texts);
    writeBytes(source, "kCompilerMessageTable", messages);
    source << "} // namespace reporttexts::detail\n";

    std::ofstream outCpp(argv[3], std::ios::binary), outH(argv[4], std::ios::binary);
    outCpp << source.str();
    outH << header.str();
    return (outCpp && outH) ? 0 : 1;
}
