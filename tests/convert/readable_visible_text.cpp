// Prints the text the readable converter shows of each page named on the
// command line, without what the layout adds (markers, indentation, the
// rule's dashes): the side of html5lib_visible_text.py that is ours. Pages
// are read as UTF-8; each text is followed by a line holding only "\f".
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "convert/readable/html_tokenizer.h"
#include "convert/readable/text_layout.h"
#include "convert/readable/visible_tree.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        qoril::convert::TextLayout layout([](std::string_view piece) { std::cout << piece; },
                                          qoril::convert::Decoration::kTextOnly);
        qoril::convert::VisibleTree tree(layout);
        qoril::convert::HtmlTokenizer tokenizer(tree);
        tokenizer.Feed(bytes.str());
        tokenizer.Finish();
        std::cout << "\f\n";
    }
    return 0;
}
