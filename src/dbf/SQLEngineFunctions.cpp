// The scalar functions the SQL dialect offers beyond the engine's own. Each
// returns NULL for a NULL argument and otherwise the floating-point result.
#include <sqlite3.h>

#include <cmath>
#include <random>

namespace qv {
namespace {

// A NULL in any argument makes the whole call NULL; checking every argument covers both the one-
// and two-argument wrappers.
bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// Each instantiation is a separate callback bound at compile time, so no user data is needed;
// arguments of any SQL type are read as doubles by the engine's conversion, so the text '2'
// becomes 2.0.
template <double (*F)(double)>
void Unary(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, F(sqlite3_value_double(argv[0])));
}

template <double (*F)(double, double)>
void Binary(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, F(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

double Cot(double x) { return 1.0 / std::tan(x); }
// Degrees(M_PI) gives 180.0, and Radians(180) gives M_PI.
double Degrees(double x) { return x * 180.0 / M_PI; }
double Radians(double x) { return x * M_PI / 180.0; }
double Sign(double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }
// n is truncated to a whole number of digits. Truncate(3.14159, 2): p = 100, trunc(314.159) = 314,
// and 314 / 100 = 3.14. With n = -2, 1234 becomes 12.34, then 12, then 1200.
double Truncate(double x, double n) {
  const double p = std::pow(10.0, std::trunc(n));
  return std::trunc(x * p) / p;
}
// std::round rounds halves away from zero: RoundTo(1.25, 1) gives p = 10, round(12.5) = 13, and
// the result is 1.3.
double RoundTo(double x, double n) {
  const double p = std::pow(10.0, std::trunc(n));
  return std::round(x * p) / p;
}
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Exp(double x) { return std::exp(x); }
double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }
double Cos(double x) { return std::cos(x); }
double Sin(double x) { return std::sin(x); }
double Tan(double x) { return std::tan(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Atan2(double y, double x) { return std::atan2(y, x); }
// fmod keeps the sign of x, so Mod(-7, 3) is -1 and not 2.
double Mod(double x, double y) { return std::fmod(x, y); }
double Power(double x, double y) { return std::pow(x, y); }

// The generator comes from the user data given at registration; the distribution draws from [0,
// 1).
void Rand(sqlite3_context* ctx, int, sqlite3_value**) {
  auto* gen = static_cast<std::mt19937_64*>(sqlite3_user_data(ctx));
  sqlite3_result_double(ctx, std::uniform_real_distribution<double>(0.0, 1.0)(*gen));
}

}  // namespace

// Called by Open on each new connection. A function registered with the same name and argument
// count as a built-in, such as the two-argument ROUND, takes the built-in's place on this
// connection.
void RegisterSQLEngineFunctions(sqlite3* db) {
  using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
  struct Entry { const char* name; int args; Fn fn; };
  static const Entry entries[] = {
      {"COS", 1, Unary<Cos>},         {"SIN", 1, Unary<Sin>},          {"TAN", 1, Unary<Tan>},
      {"COT", 1, Unary<Cot>},         {"ACOS", 1, Unary<Acos>},        {"ASIN", 1, Unary<Asin>},
      {"ATAN", 1, Unary<Atan>},       {"ATAN2", 2, Binary<Atan2>},     {"DEGREES", 1, Unary<Degrees>},
      {"RADIANS", 1, Unary<Radians>}, {"TRUNCATE", 2, Binary<Truncate>}, {"ROUND", 2, Binary<RoundTo>},
      {"CEILING", 1, Unary<Ceil>},    {"FLOOR", 1, Unary<Floor>},      {"MOD", 2, Binary<Mod>},
      {"POWER", 2, Binary<Power>},    {"SQRT", 1, Unary<Sqrt>},        {"SIGN", 1, Unary<Sign>},
      {"EXP", 1, Unary<Exp>},         {"LOG", 1, Unary<Log>},          {"LOG10", 1, Unary<Log10>},
  };
  // Each name is bound only for its listed argument count, so for example LOG called with two
  // arguments does not reach these wrappers.
  for (const auto& e : entries)
    sqlite3_create_function_v2(db, e.name, e.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, e.fn, nullptr,
                               nullptr, nullptr);
  // Seeded once per connection.
  auto* gen = new std::mt19937_64(std::random_device{}());
  // RAND is registered without SQLITE_DETERMINISTIC, so every call draws a fresh number; the
  // destroy callback deletes the generator when the function is dropped or the connection closes.
  sqlite3_create_function_v2(db, "RAND", 0, SQLITE_UTF8, gen, Rand, nullptr, nullptr,
                             [](void* p) { delete static_cast<std::mt19937_64*>(p); });
}

}  // namespace qv
