// Asks the type a variant holds what only the types of one kind can answer.
#pragma once

#include <type_traits>
#include <variant>

namespace qorvalen {

// Calls ask with what held holds, where ask takes that type (its parameter
// constrained by the kind's concept), and returns its answer; for any other
// type, returns otherwise. A void answer needs no otherwise.
template <typename answer, typename any_variant, typename asking>
answer ask_if_able(any_variant& held, asking ask, answer otherwise)
{
    return std::visit(
        [&](auto& value) -> answer {
            if constexpr (std::is_invocable_v<asking&, decltype(value)>)
                return ask(value);
            else
                return otherwise;
        },
        held);
}
template <typename any_variant, typename asking>
void ask_if_able(any_variant& held, asking ask)
{
    std::visit(
        [&](auto& value) {
            if constexpr (std::is_invocable_v<asking&, decltype(value)>)
                ask(value);
        },
        held);
}

} // namespace qorvalen
