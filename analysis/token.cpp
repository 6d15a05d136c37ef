/*
 * Maps each token kind to the spelling of its enumerator, for token dumps and messages.
 */
#include "analysis/token.h"

namespace analysis {

std::string_view kind_name(token_kind kind) {
  switch (kind) {
    case token_kind::Keyword: return "Keyword";
    case token_kind::Char_literal: return "Char_literal";
    case token_kind::Colon: return "Colon";
    case token_kind::End_of_file: return "End_of_file";
    case token_kind::Ident: return "Ident";
    case token_kind::Comma: return "Comma";
    case token_kind::Semicolon: return "Semicolon";
    case token_kind::Number: return "Number";
    case token_kind::Other: return "Other";
    case token_kind::String_literal: return "String_literal";
    case token_kind::Left_paren: return "Left_paren";
  }
  // Reached only by an integer cast to token_kind that matches none of the eleven enumerators,
  // such as token_kind(11).
  return "?";
}

}  // namespace analysis
