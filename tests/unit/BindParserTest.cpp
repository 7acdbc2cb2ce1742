/*
 * Checks that db::parseBindVariables rewrites named variables such as :a into PostgreSQL's
 * numbered $1 form and returns their names. A table pairs each SQL text with the rewritten text
 * and the names, and a single test compares both results. Names stand in the order of first use,
 * so names[0] belongs to $1.
 */
#include <gtest/gtest.h>

#include "platform/db/BindParser.h"

namespace {

struct Case {
    const char* sql;
    const char* text;
    QStringList names;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.sql; }

class BindParserTest : public ::testing::TestWithParam<Case> {};

TEST_P(BindParserTest, ReplacesNamedVariablesOnly) {
    const Case& c = GetParam();
    const db::ParsedStatement parsed = db::parseBindVariables(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.text, QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.names, c.names);
}

// Names ignore case, so :x, :y, :X become $1, $2, $1 with two names. A colon is left alone in
// quotes, comments, dollar-quoted bodies, casts and slices, and so is one with no name after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindParserTest,
    ::testing::Values(
        Case{"select * from t where a = :a", "select * from t where a = $1", {"a"}},
        Case{"where a = :x or b = :y or c = :X", "where a = $1 or b = $2 or c = $1", {"x", "y"}},
        Case{"select :v::numeric, x::text", "select $1::numeric, x::text", {"v"}},
        Case{"select ':not_a_bind', \":nor_this\" from t where k = :1", "select ':not_a_bind', \":nor_this\" from t where k = $1", {"1"}},
        Case{"select 'it''s :quoted' || :a", "select 'it''s :quoted' || $1", {"a"}},
        Case{"select 1 -- :comment\n, :b", "select 1 -- :comment\n, $1", {"b"}},
        Case{"select /* :c /* nested :d */ :e */ :f", "select /* :c /* nested :d */ :e */ $1", {"f"}},
        Case{"do $$ begin x := :y; end $$; select :z", "do $$ begin x := :y; end $$; select $1", {"z"}},
        Case{"select $tag$ :in $tag$, :out", "select $tag$ :in $tag$, $1", {"out"}},
        Case{"select a[1:2] from t", "select a[1:2] from t", {}},
        Case{"select :data_criacao, :id_linha_producao", "select $1, $2", {"data_criacao", "id_linha_producao"}},
        Case{"select :", "select :", {}},
        Case{"", "", {}}));

}  // namespace
