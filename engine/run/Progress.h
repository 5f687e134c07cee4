// How a run tells how far it has got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace corvalen {

// Receives each progress report: the text, the bytes the reader had handed
// out when it was made (as if it handed them out one refill at a time) and
// the log's size it was made with. Empty when nobody looks, and the run then
// does not compute the texts at all. Between two refills a run shows the
// same text after every statement, millions of times in a large log: a
// receiver that can take those repeats as a count gives `again`, and gets
// them so, at the latest before the next other text and before every read
// that may wait. Without it, each repeat is a call of its own. A repeat
// stands at the position and size of the report before it.
class ProgressReceiver {
 public:
  using Show = std::function<void(const std::string& text, std::int64_t position, std::int64_t size)>;
  using Again = std::function<void(const std::string& text, std::size_t times)>;

  // Implicit, as a std::function's: a callable of a text (and of the
  // position and size, if it looks at them), or nothing.
  ProgressReceiver() = default;
  ProgressReceiver(std::nullptr_t) {}
  template <typename F,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ProgressReceiver> &&
                                        (std::is_invocable_v<F&, const std::string&> ||
                                         std::is_invocable_v<F&, const std::string&, std::int64_t, std::int64_t>)>>
  ProgressReceiver(F show) : show_(Shown(std::move(show))) {}
  template <typename F>
  ProgressReceiver(F show, Again again) : show_(Shown(std::move(show))), again_(std::move(again)) {}

  explicit operator bool() const { return static_cast<bool>(show_); }

  void operator()(const std::string& text, std::int64_t position, std::int64_t size) const {
    show_(text, position, size);
  }

  // `text`, the last one shown (at `position` and `size`), shown `times`
  // times more.
  void Repeat(const std::string& text, std::int64_t position, std::int64_t size, std::size_t times) const {
    if (again_) {
      again_(text, times);
    } else {
      for (std::size_t i = 0; i < times; ++i) show_(text, position, size);
    }
  }

 private:
  template <typename F>
  static Show Shown(F show) {
    // An empty std::function or a null pointer is nobody looking.
    if constexpr (std::is_pointer_v<F> || requires { typename F::result_type; }) {
      if (!static_cast<bool>(show)) return {};
    }
    if constexpr (std::is_invocable_v<F&, const std::string&, std::int64_t, std::int64_t>) {
      return Show(std::move(show));
    } else {
      return [show = std::move(show)](const std::string& text, std::int64_t, std::int64_t) mutable { show(text); };
    }
  }

  Show show_;
  Again again_;
};

// Whether two progress texts are the same. Most texts a run shows repeat the
// one before (one comes after every statement), and they are a few bytes
// long: a loop costs less than a call to the library.
inline bool SameProgressText(const std::string& a, const std::string& b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  for (std::size_t i = 0; i < size; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// The share of `size` that `position` is, as a whole percentage ("38%"):
// the quotient and the product by 100 each rounded to a 64-bit significand,
// then to the nearest integer, halves to even. Exact on every platform.
std::string ProgressText(std::int64_t position, std::int64_t size);

// ProgressText, remembered: the text changes about a hundred times in a run
// but is asked for at every refill. For one size the percentage only grows
// with the position, so the positions that give the last text are a range,
// found once per text by bisection.
class ProgressTexts {
 public:
  const std::string& Text(std::int64_t position, std::int64_t size);

 private:
  std::int64_t size_ = -1;
  std::int64_t from_ = 0;  // positions in [from_, to_) give text_ at size_
  std::int64_t to_ = 0;
  std::string text_;
};

}  // namespace corvalen
