// Random well-formed execution buffers, made straight from the buffer's
// grammar (tokens.h), for the tests of what reads a buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "chips.h"
#include "random.h"
#include "tokens.h"
#include "workarea.h"

namespace random_buffers {

inline constexpr std::uint8_t INFIX_TOKENS[] = {TOK_AND,  TOK_NAND, TOK_XOR,
                                                TOK_XNOR, TOK_OR,   TOK_NOR};

// Token strings straight from the buffer's grammar, shapes the translator
// never writes included (then parts of any operand, deep nesting, several
// statements for one output): inputs up to max_input and outputs up to
// max_output, a classic run's numbers unless told otherwise.
class BufferMaker {
public:
    explicit BufferMaker(random_cases::Random& random, std::uint8_t max_input = MAX_NUMBER,
                         std::uint8_t max_output = MAX_NUMBER)
        : random_(random), max_input_(max_input), max_output_(max_output) {}

    void operand(std::vector<std::uint8_t>& tokens, unsigned depth) {
        unsigned kind = random_.below(depth < 3 ? 6 : 3);
        switch (kind) {
        case 0: tokens.push_back(number(max_input_)); break;
        case 1: tokens.push_back(random_.below(2) ? TOK_TRUE : TOK_FALSE); break;
        case 2:
            tokens.push_back(TOK_NOT);
            tokens.push_back(number(max_input_));
            break;
        case 3:
        case 4:
            tokens.push_back(TOK_OPEN);
            expression(tokens, depth + 1);
            tokens.push_back(TOK_CLOSE);
            break;
        default:
            tokens.push_back(TOK_NOT);
            tokens.push_back(TOK_OPEN);
            expression(tokens, depth + 1);
            tokens.push_back(TOK_CLOSE);
        }
    }

    void expression(std::vector<std::uint8_t>& tokens, unsigned depth) {
        operand(tokens, depth);
        for (unsigned tails = random_.below(4); tails > 0; --tails) {
            if (random_.below(4) == 0) {
                tokens.push_back(TOK_IF);
                operand(tokens, depth);
                tokens.push_back(TOK_ELSE);
                operand(tokens, depth);
            } else {
                tokens.push_back(INFIX_TOKENS[random_.below(6)]);
                operand(tokens, depth);
            }
        }
    }

    // Up to `statements` statements, as many as fit in the classic buffer;
    // with part (count chips of it), chosen as --chip chooses it, in that
    // run's store.
    std::unique_ptr<WorkArea> buffer(unsigned statements, const ChipPart* part = nullptr,
                                     unsigned count = 1) {
        auto work = std::make_unique<WorkArea>();  // zeroed
        initial_settings(*work);
        if (part != nullptr) choose_chip(*work, *part, count);
        const TokenStore store = token_store(*work);
        std::uint32_t at = 1;
        store.tokens[0] = EXEC_MARKER;
        for (unsigned i = 0; i < statements; ++i) {
            std::vector<std::uint8_t> tokens;
            tokens.push_back(head_token(number(max_output_)));
            tokens.push_back(TOK_ASSIGN);
            expression(tokens, 0);
            tokens.push_back(TOK_EOS);
            if (at + tokens.size() > EXEC_LAST_INDEX) break;
            std::memcpy(store.tokens + at, tokens.data(), tokens.size());
            at = static_cast<std::uint32_t>(at + tokens.size());
        }
        store.tokens[at] = EXEC_END;
        work->exec_index = at;
        return work;
    }

private:
    std::uint8_t number(std::uint8_t highest) {
        return static_cast<std::uint8_t>(random_.below(highest + 1u));
    }

    random_cases::Random& random_;
    std::uint8_t max_input_;
    std::uint8_t max_output_;
};

}  // namespace random_buffers
