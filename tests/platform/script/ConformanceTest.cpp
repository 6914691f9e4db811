// Snippets of the language with their printed output, their runtime
// exception or their compile error.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct OutCase {
    const char* name;
    const char* source;
    const char* expected;  // printed lines joined with "|", "!Class" for a runtime error
};

class Output : public ::testing::TestWithParam<OutCase> {};

TEST_P(Output, PrintsExpected)
{
    RecordingScript s;
    const OutCase& c = GetParam();
    const QString got = s.runText(QString::fromUtf8(c.source));
    ASSERT_TRUE(s.compileErrors.empty()) << c.name << ": compile error " << s.compileErrors[0].code << " at "
                                         << s.compileErrors[0].line << ":" << s.compileErrors[0].column;
    EXPECT_EQ(got.toStdString(), std::string(c.expected)) << c.name << (s.hadRuntimeError ? " / " + s.errorMessage.toStdString() : std::string());
}

const OutCase kOutput[] = {
    // arithmetic
    {"int_div", "Print Str(7 \\ 2)", "3"},
    {"real_div", "Print Str(7 / 2)", "3.5"},
    {"mod_sign", "Print Str(-7 Mod 3) + \" \" + Str(7 Mod -3)", "-1 1"},
    {"precedence", "Print Str(2 + 3 * 4 ^ 2)", "50"},
    {"neg_pow", "Print Str(-2 ^ 2)", "-4"},
    {"wrap", "Dim i As Integer = 9223372036854775807\ni = i + 1\nPrint Str(i)", "-9223372036854775808"},
    {"wrap_mul", "Dim i As Int64 = &h7FFFFFFFFFFFFFFF\nPrint Str(i * 2)", "-2"},
    {"int_to_double", "Dim d As Double = 3\nd = d / 2\nPrint Str(d)", "1.5"},
    {"double_to_int_truncates", "Dim i As Integer = 7.9\nPrint Str(i)", "7"},
    {"hex_bin_oct", "Print Str(&hFF + &b101 + &o17)", "275"},
    {"bitwise_int", "Print Str(12 And 10) + Str(12 Or 3) + Str(6 Xor 3)", "8155"},
    {"min_int_div", "Dim m As Integer = -9223372036854775807 - 1\nPrint Str(m \\ -1) + \" \" + Str(m Mod -1)", "-9223372036854775808 0"},
    {"double_div_zero", "Dim z As Double = 0\nPrint Str(1 / z)", "INF"},
    {"int_div_zero", "Dim z As Integer\nPrint Str(5 \\ z)", "!DivisionByZeroException"},
    {"mod_zero", "Dim z As Integer\nPrint Str(5 Mod z)", "!DivisionByZeroException"},
    // Str and Val
    {"str_forms", "Print Str(0.1) + \" \" + Str(3.0) + \" \" + Str(-2.5) + \" \" + Str(1e300) + \" \" + Str(True)",
     "0.1 3 -2.5 1e+300 True"},
    {"val_forms", "Print Str(Val(\"  12abc\")) + \" \" + Str(Val(\"-1.5e2\")) + \" \" + Str(Val(\"&hFF\")) + \" \" + Str(Val(\"x\"))",
     "12 -150 255 0"},
    {"str_roundtrip", "Dim d As Double = 1 / 3\nIf Val(Str(d)) = d Then Print \"same\"", "same"},
    {"hex_oct_fn", "Print Hex(255) + \" \" + Oct(8) + \" \" + Hex(-1)", "FF 10 FFFFFFFFFFFFFFFF"},
    // names and strings
    {"case_insensitive_names", "dim X as integer = 2\nPRINT str(x * X)", "4"},
    {"string_compare_ci", "If \"abc\" = \"ABC\" Then Print \"eq\"\nIf \"a\" < \"B\" Then Print \"lt\"", "eq|lt"},
    {"strcomp", "Print Str(StrComp(\"a\", \"A\", 0)) + Str(StrComp(\"a\", \"A\", 1))", "10"},
    {"doubled_quotes", "Print \"say \"\"hi\"\"\"", "say \"hi\""},
    {"continuation", "Dim a As Integer = 1 + _\n  2 + _ // more\n  3\nPrint Str(a)", "6"},
    {"crlf_and_cr", "Dim a As Integer = 1\r\na = a + 1\ra = a + 1\nPrint Str(a)", "3"},
    {"comments", "' one\n// two\nRem three\nPrint \"x\" // tail\nPrint \"y\" ' tail", "x|y"},
    {"non_ascii_len_mid", "Dim s As String = \"h\xc3\xa9llo w\xc3\xb6rld\"\nPrint Str(Len(s)) + \" \" + Mid(s, 2, 4) + \" \" + Str(InStr(s, \"w\xc3\x96\"))",
     "11 \xc3\xa9llo 7"},
    {"left_right", "Print Left(\"abcdef\", 2) + Right(\"abcdef\", 3) + Left(\"ab\", 10)", "abdefab"},
    {"mid_to_end", "Print Mid(\"abcdef\", 3)", "cdef"},
    {"instr_start", "Print Str(InStr(3, \"abcabc\", \"A\")) + Str(InStr(\"abc\", \"z\"))", "40"},
    {"replace", "Print Replace(\"aXbXc\", \"x\", \"-\") + \" \" + ReplaceAll(\"aXbXc\", \"x\", \"-\")", "a-bXc a-b-c"},
    {"trim_case", "Print \"[\" + Trim(\"  a b  \") + \"]\" + Uppercase(\"\xc3\xa9t\xc3\xa9\") + Lowercase(\"ABC\") + Titlecase(\"hello wORLD\")",
     "[a b]\xc3\x89T\xc3\x89" "abcHello World"},
    {"asc_chr", "Print Str(Asc(\"A\")) + Chr(66) + Str(Asc(\"\xe2\x82\xac\")) + Chr(8364)", "65B8364\xe2\x82\xac"},
    {"fields", "Print NthField(\"a,b,c\", \",\", 2) + Str(CountFields(\"a,b,c\", \",\")) + NthField(\"a,b\", \",\", 5) + \"|\"",
     "b3|"},
    {"split_join", "Dim p() As String = Split(\"x y z\")\nPrint Str(UBound(p)) + Join(p, \"-\")", "2x-y-z"},
    {"endofline", "Print Str(Len(EndOfLine))", "1"},
    {"format", "Print Format(1234.567, \"#,##0.00\") + \" \" + Format(0.5, \"0%\") + \" \" + Format(-3, \"#\")", "1,234.57 50% -3"},
    // control flow
    {"for_bounds_once", "Dim n As Integer = 3\nDim c As Integer\nFor i As Integer = 1 To n\n  n = 10\n  c = c + 1\nNext\nPrint Str(c)", "3"},
    {"downto_step", "For i As Integer = 10 DownTo 1 Step 3\n  Print Str(i)\nNext i", "10|7|4|1"},
    {"empty_loop", "For i As Integer = 5 To 1\n  Print \"never\"\nNext\nPrint \"done\"", "done"},
    {"for_double", "For d As Double = 0 To 1 Step 0.5\n  Print Str(d)\nNext", "0|0.5|1"},
    {"for_at_int_max", "Dim c As Integer\nFor i As Integer = 9223372036854775806 To 9223372036854775807\n  c = c + 1\nNext\nPrint Str(c)", "2"},
    {"sequential_loop_variables", "Dim s As String\nFor i As Integer = 1 To 2\n  s = s + Str(i) + \",\"\nNext\nFor i As Integer = 3 To 4\n  s = s + Str(i) + \";\" + s\nNext\nPrint s", "1,2,3;1,2,4;1,2,3;1,2,"},
    {"for_each", "Dim a() As Integer = Array(3, 1, 2)\nDim t As Integer\nFor Each v As Integer In a\n  t = t * 10 + v\nNext\nPrint Str(t)", "312"},
    {"while_wend", "Dim i As Integer\nWhile i < 3\n  i = i + 1\nWend\nPrint Str(i)", "3"},
    {"do_loops", "Dim i As Integer\nDo Until i >= 2\n  i = i + 1\nLoop\nDo\n  i = i + 10\nLoop While i < 30\nPrint Str(i)", "32"},
    {"exit_continue", "Dim s As String\nFor i As Integer = 1 To 10\n  If i = 2 Then Continue\n  If i = 5 Then Exit For\n  s = s + Str(i)\nNext\nPrint s", "134"},
    {"exit_outer", "Dim s As String\nWhile True\n  For i As Integer = 1 To 3\n    If i = 2 Then Exit While\n    s = s + Str(i)\n  Next\nWend\nPrint s", "1"},
    {"short_circuit_and", "Function T() As Boolean\n  Print \"called\"\n  Return True\nEnd Function\nIf False And T() Then Print \"no\"\nIf True Or T() Then Print \"yes\"", "yes"},
    {"if_elseif_else", "Dim x As Integer = 2\nIf x = 1 Then\n  Print \"one\"\nElseIf x = 2 Then\n  Print \"two\"\nElse\n  Print \"other\"\nEnd If", "two"},
    {"one_line_if_else", "Dim x As Integer = 5\nIf x > 3 Then Print \"big\" Else Print \"small\"\nIf x < 3 Then Print \"big\" Else Print \"small\"", "big|small"},
    {"select_case", "For i As Integer = 1 To 6\n  Select Case i\n  Case 1, 2\n    Print \"a\"\n  Case 3 To 4\n    Print \"b\"\n  Case Is >= 6\n    Print \"c\"\n  Case Else\n    Print \"d\"\n  End Select\nNext",
     "a|a|b|b|d|c"},
    {"select_string_ci", "Select Case \"Hello\"\nCase \"HELLO\"\n  Print \"match\"\nEnd Select", "match"},
    {"do_variants", "Dim i As Integer\nDo While i < 10\n  i = i + 1\n  If i Mod 2 = 0 Then Continue Do\n  If i > 6 Then Exit Do\n  Print Str(i)\nLoop\nDo\n  i = i - 1\nLoop Until i <= 0\nPrint Str(i)", "1|3|5|0"},
    {"nested_try_rethrow", "Try\n  Try\n    Raise New KeyNotFoundException(\"inner\")\n  Catch e As KeyNotFoundException\n    Print \"first\"\n    Raise e\n  End Try\nCatch e2 As RuntimeException\n  Print \"second \" + e2.Message\nEnd Try", "first|second inner"},
    {"exception_in_finally_order", "Sub F()\n  Try\n    Print \"body\"\n    Return\n  Finally\n    Print \"cleanup\"\n  End Try\nEnd Sub\nF\nPrint \"after\"", "body|cleanup|after"},
    {"local_const_and_scope", "Sub S()\n  Const k = 2\n  If True Then\n    Dim t As Integer = k * 2\n    Print Str(t)\n  End If\n  If True Then\n    Dim t As String = \"re\"\n    Print t\n  End If\nEnd Sub\nS", "4|re"},
    {"byref_string_append", "Sub Add(ByRef s As String, t As String)\n  s = s + t\nEnd Sub\nDim a As String = \"x\"\nAdd a, \"y\"\nAdd(a, \"z\")\nPrint a", "xyz"},
    {"variant_strings_concat", "Dim a As Variant = \"1\"\nDim b As Variant = \"2\"\nDim c As Variant = 2.5\nPrint CStr(a + b) + \" \" + CStr(b + c) + \" \" + CStr(a = 1)", "12 4.5 True"},
    {"variant_array", "Dim v() As Variant\nv.Append 1\nv.Append 2\nv.Append \"x\"\nDim s As String\nFor Each e As Variant In v\n  s = s + CStr(e)\nNext\nPrint s", "12x"},
    {"nested_directives", "#If False\n  #If True\n    Print \"no\"\n  #EndIf\n  Print \"no\"\n#Else\n  #If Not False And True\n    Print \"yes\"\n  #EndIf\n#EndIf", "yes"},
    {"one_line_if_return", "Function Sgn(x As Integer) As String\n  If x < 0 Then Return \"neg\" Else Return \"pos\"\nEnd Function\nPrint Sgn(-1) + Sgn(1)", "negpos"},
    {"select_variant_subject", "Dim v As Variant = 3\nSelect Case v\nCase 1\n  Print \"one\"\nCase 2 To 4\n  Print \"range\"\nEnd Select", "range"},
    {"string_order_non_ascii", "If \"\xc3\xa9" "a\" > \"\xc3\x89\" Then Print \"gt\"\nIf \"\xc3\xa9\" = \"\xc3\x89\" Then Print \"eq\"", "gt|eq"},
    {"not_precedence", "Dim a As Boolean = Not False And False\nPrint Str(a)", "False"},
    // arrays
    {"ubound", "Dim a() As Integer\nDim b(3) As String\nPrint Str(UBound(a)) + \" \" + Str(b.Ubound)", "-1 3"},
    {"array_ops", "Dim a() As Integer\na.Append 5\na.Append(7)\na.Insert 0, 1\nPrint Str(a(0)) + Str(a(1)) + Str(a(2)) + Str(a.IndexOf(7))\na.Remove 1\nPrint Str(a.Pop) + Str(a.Ubound)",
     "1572|70"},
    {"sort", "Dim s() As String = Array(\"b\", \"C\", \"a\")\ns.Sort\nPrint Join(s, \",\")", "a,b,C"},
    {"redim", "Dim a(1) As Integer\na(1) = 9\nRedim a(4)\nPrint Str(a.Ubound) + Str(a(1))", "49"},
    {"array_reference", "Dim a() As Integer = Array(1)\nDim b() As Integer = a\nb(0) = 5\nPrint Str(a(0))", "5"},
    {"bounds_error", "Dim a(3) As Integer\na(5) = 1", "!OutOfBoundsException"},
    {"nil_array", "Dim a() As Integer = Nil\nPrint Str(a.Ubound)", "!NilObjectException"},
    // functions
    {"fib", "Function Fib(n As Integer) As Integer\n  If n < 2 Then Return n\n  Return Fib(n - 1) + Fib(n - 2)\nEnd Function\nPrint Str(Fib(20))", "6765"},
    {"call_before_decl", "Print Twice(\"ab\")\nFunction Twice(s As String) As String\n  Return s + s\nEnd Function", "abab"},
    {"byref_byval", "Sub Bump(ByRef a As Integer, b As Integer)\n  a = a + 1\n  b = b + 1\nEnd Sub\nDim x As Integer = 1\nDim y As Integer = 1\nBump(x, y)\nBump x, y\nPrint Str(x) + Str(y)", "31"},
    {"optional_param", "Function Add(a As Integer, b As Integer = 10) As Integer\n  Return a + b\nEnd Function\nPrint Str(Add(1)) + \" \" + Str(Add(1, 2))", "11 3"},
    {"overloads", "Function F(a As Integer) As String\n  Return \"int\"\nEnd Function\nFunction F(a As String) As String\n  Return \"str\"\nEnd Function\nPrint F(1) + F(\"x\")", "intstr"},
    {"script_function_hides_builtin", "Function Max(a As Integer, b As Integer) As Integer\n  Return 99\nEnd Function\nPrint Str(Max(1, 2)) + Str(Max(1.5, 2.5))", "992.5"},
    {"discard_function_result", "Function G() As Integer\n  Print \"g\"\n  Return 1\nEnd Function\nG\nCall G()", "g|g"},
    {"function_default_return", "Function N() As String\nEnd Function\nPrint \"[\" + N + \"]\"", "[]"},
    {"paren_first_argument", "Print (\"a\") + \"b\"\nPrint(\"c\")", "ab|c"},
    {"exit_sub", "Sub S()\n  Print \"a\"\n  Exit Sub\n  Print \"b\"\nEnd Sub\nS", "a"},
    {"return_in_main", "Print \"a\"\nReturn\nPrint \"b\"", "a"},
    {"deep_but_fine", "Function D(n As Integer) As Integer\n  If n = 0 Then Return 0\n  Return D(n - 1) + 1\nEnd Function\nPrint Str(D(1000))", "1000"},
    {"endless_recursion", "Sub R()\n  R\nEnd Sub\nR", "!StackOverflowException"},
    // exceptions
    {"try_catch_finally", "Try\n  Dim a(1) As Integer\n  a(2) = 1\n  Print \"no\"\nCatch e As OutOfBoundsException\n  Print \"caught \" + e.Message\nFinally\n  Print \"finally\"\nEnd Try",
     "caught Index 2 is out of bounds (0 to 1).|finally"},
    {"catch_by_class", "Try\n  Raise New NilObjectException(\"x\")\nCatch e As OutOfBoundsException\n  Print \"wrong\"\nCatch e As RuntimeException\n  Print \"base \" + e.Message\nEnd Try", "base x"},
    {"uncaught_passes_finally", "Try\n  Raise New TypeMismatchException\nFinally\n  Print \"fin\"\nEnd Try", "fin!TypeMismatchException"},
    {"raise_own", "Dim e As New RuntimeException\ne.Message = \"mine\"\ne.ErrorNumber = 42\nTry\n  Raise e\nCatch x\n  Print x.Message + Str(x.ErrorNumber)\nEnd Try", "mine42"},
    {"return_through_finally", "Function F() As Integer\n  Try\n    Return 1\n  Finally\n    Print \"f\"\n  End Try\nEnd Function\nPrint Str(F())", "f|1"},
    {"catch_in_function", "Function Safe(i As Integer) As Integer\n  Dim a(2) As Integer\n  Try\n    Return a(i)\n  Catch\n    Return -1\n  End Try\nEnd Function\nPrint Str(Safe(1)) + Str(Safe(9))", "0-1"},
    // variants
    {"variant_mix", "Dim v As Variant = 5\nDim w As Variant = \"7\"\nDim s As String = v\nPrint s + Str(v + 1) + Str(v * w)", "5635"},
    {"variant_nil", "Dim v As Variant\nIf v Is Nil Then Print \"nil\"\nv = \"x\"\nIf v = \"X\" Then Print \"ci\"", "nil|ci"},
    // constants and directives
    {"const", "Const kMax = 3\nConst kName As String = \"n\" + \"m\"\nPrint Str(kMax * 2) + kName", "6nm"},
    {"const_in_function", "Const kBase = 10\nFunction F() As Integer\n  Return kBase + 1\nEnd Function\nPrint Str(F)", "11"},
    {"if_directive", "#If TargetWindows\nPrint \"win\"\n#ElseIf TargetLinux\nPrint \"linux\"\n#Else\nPrint \"other\"\n#EndIf\n#pragma DisableBackgroundTasks\nPrint \"end\"", "linux|end"},
    {"empty_source", "", ""},
    {"byte_order_mark", "\xef\xbb\xbfPrint \"bom\"", "bom"},
    {"pragma_warning_with_text", "#pragma warning \"just so\"\nPrint \"ran\"", "ran"},
    {"comment_only", "// nothing\n' here\n\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Script, Output, ::testing::ValuesIn(kOutput),
                         [](const ::testing::TestParamInfo<OutCase>& i) { return std::string(i.param.name); });

struct ErrCase {
    const char* name;
    const char* source;
    int code;
    int line;
    int column;
};

class CompileErrors : public ::testing::TestWithParam<ErrCase> {};

TEST_P(CompileErrors, FirstErrorHasCodeAndLocation)
{
    RecordingScript s;
    const ErrCase& c = GetParam();
    s.runText(QString::fromUtf8(c.source));
    ASSERT_FALSE(s.compileErrors.empty()) << c.name;
    EXPECT_TRUE(s.printed.isEmpty()) << c.name << ": nothing runs after a compile error";
    const auto& e = s.compileErrors.front();
    EXPECT_EQ(e.code, c.code) << c.name;
    EXPECT_EQ(e.line, c.line) << c.name;
    EXPECT_EQ(e.column, c.column) << c.name;
}

const ErrCase kErrors[] = {
    {"syntax", "Print \"a\"\nDim As Integer", 1, 2, 5},
    {"type_mismatch", "Dim i As Integer\ni = \"x\"", 2, 2, 5},
    {"type_mismatch_init", "Dim b As Boolean = 1", 2, 1, 20},
    {"type_mismatch_arg", "Print Left(\"abc\", \"2\")", 2, 1, 19},
    {"undefined_member", "Dim e As New RuntimeException\nPrint e.Nope", 11, 2, 9},
    {"too_many_args", "Print Str(Len(\"a\", \"b\"))", 6, 1, 11},
    {"too_few_args", "Print Left(\"a\")", 7, 1, 7},
    {"no_overload", "Print Str(Abs(\"x\"))", 9, 1, 11},
    {"undefined", "Print \"a\"\nx = 1", 11, 2, 1},
    {"undefined_operator", "Print \"a\" + 1", 12, 1, 11},
    {"non_boolean_condition", "If 5 Then Print \"x\"", 13, 1, 4},
    {"duplicate", "Dim a As Integer\nDim a As String", 22, 2, 5},
    {"ignored_pure_result", "Len(\"abc\")", 31, 1, 1},
    {"sub_returns_value", "Sub S()\n  Return 5\nEnd Sub", 34, 2, 10},
    {"next_mismatch", "For i As Integer = 1 To 2\nNext j", 47, 2, 6},
    {"end_quote", "Print \"abc", 68, 1, 7},
    {"return_without_value", "Function F() As Integer\n  Return\nEnd Function", 73, 2, 3},
    {"then_missing", "If True\n  Print \"a\"\nEnd If", 86, 1, 8},
    {"missing_end_if", "Print \"a\"\nIf True Then\n  Print \"b\"\n", 95, 2, 1},
    {"missing_end_select", "Select Case 1\nCase 1\n  Print \"a\"\n", 96, 1, 1},
    {"missing_next", "  For i As Integer = 1 To 2\n", 97, 1, 3},
    {"missing_wend", "While True\n", 98, 1, 1},
    {"missing_end_try", "Try\n  Print \"a\"\nCatch\n", 99, 1, 1},
    {"missing_loop", "Do\n  Print \"a\"\n", 100, 1, 1},
    {"too_few_parens", "Print Str((1 + 2)", 101, 1, 18},
    {"too_many_parens", "Print Str(1 + 2))", 102, 1, 17},
    {"continue_outside", "Continue", 103, 1, 1},
    {"exit_for_outside", "While True\n  Exit For\nWend", 104, 2, 8},
    {"wrong_end_closes_if", "If True Then\n  Print \"a\"\nWend", 95, 1, 1},
    {"if_directive_non_boolean", "#If 5\n#EndIf", 45, 1, 1},
    {"pragma_error", "#pragma error \"stop here\"", 150, 1, 1},
    {"pragma_warning_without_text", "Print \"a\"\n  #pragma warning", 169, 2, 3},
    {"else_without_if", "#Else\n#EndIf", 43, 1, 1},
    {"endif_without_if", "Print \"a\"\n#EndIf", 44, 2, 1},
    {"if_without_endif", "#If True\nPrint \"a\"", 139, 1, 1},
    {"assign_to_const", "Const k = 1\nk = 2", 115, 2, 1},
    {"case_after_else", "Select Case 1\nCase Else\nCase 1\nEnd Select", 90, 3, 1},
    {"byref_needs_variable", "Sub S(ByRef a As Integer)\nEnd Sub\nS(1 + 2)", 21, 3, 3},
    {"raise_non_exception", "Raise 5", 35, 1, 7},
    {"sub_value_used", "Sub S()\nEnd Sub\nDim i As Integer = S", 67, 3, 20},
    {"ambiguous", "Dim v As Variant = 1\nPrint Str(Min(v, v))", 24, 2, 11},
};

INSTANTIATE_TEST_SUITE_P(Script, CompileErrors, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<ErrCase>& i) { return std::string(i.param.name); });

TEST(ScriptCompileErrors, CarriesTheNamedDetails)
{
    RecordingScript s;
    s.runText(QStringLiteral("Dim i As Integer\ni = \"x\"\nPrint Str(zork)"));
    ASSERT_EQ(s.compileErrors.size(), 2u) << "semantic errors go on to the next";
    EXPECT_EQ(s.compileErrors[0].info.Value(QStringLiteral("FirstType")).toString(), QStringLiteral("Integer"));
    EXPECT_EQ(s.compileErrors[0].info.Value(QStringLiteral("secondtype")).toString(), QStringLiteral("String"));
    EXPECT_EQ(s.compileErrors[1].code, 11);
    EXPECT_EQ(s.compileErrors[1].info.Value(QStringLiteral("Name")).toString(), QStringLiteral("zork"));
}

TEST(ScriptCompileErrors, NoFollowOnErrorsFromOneBadName)
{
    RecordingScript s;
    s.runText(QStringLiteral("Dim x As Integer = Nope(1) + 2 * Len(\"a\")\nIf Nope(2) > 1 Then Print \"x\""));
    ASSERT_EQ(s.compileErrors.size(), 2u);
    EXPECT_EQ(s.compileErrors[0].code, 11);
    EXPECT_EQ(s.compileErrors[1].code, 11);
    EXPECT_EQ(s.compileErrors[1].line, 2);
}

TEST(ScriptCompileErrors, NestingTooDeep)
{
    RecordingScript s;
    QString src;
    for (int k = 0; k < 70; ++k)
        src += QString(k, QLatin1Char(' ')) + QStringLiteral("If True Then\n");
    s.runText(src);
    ASSERT_EQ(s.compileErrors.size(), 1u);
    EXPECT_EQ(s.compileErrors[0].code, 5);
    EXPECT_EQ(s.compileErrors[0].line, 65);
    EXPECT_EQ(s.compileErrors[0].column, 65);

    // expressions nested too deeply stop the same way, without overflowing anything
    s.runText(QStringLiteral("Dim x As Integer = ") + QString(5000, QLatin1Char('(')) + QStringLiteral("1"));
    ASSERT_EQ(s.compileErrors.size(), 1u);
    EXPECT_EQ(s.compileErrors[0].code, 5);
    QString chain = QStringLiteral("Dim y As Integer = 1");
    for (int k = 0; k < 5000; ++k)
        chain += QStringLiteral(" + 1");
    s.runText(chain);
    ASSERT_EQ(s.compileErrors.size(), 1u);
    EXPECT_EQ(s.compileErrors[0].code, 5);
}

TEST(ScriptCompileErrors, StopsAtFirstSyntaxError)
{
    RecordingScript s;
    s.runText(QStringLiteral("Dim x As Integer = )\nDim y As = 2"));
    EXPECT_EQ(s.compileErrors.size(), 1u);
}

TEST(ScriptRuntimeErrors, StackIsInnermostFirst)
{
    RecordingScript s;
    s.runText(QStringLiteral("Function Get(i As Integer) As Integer\n"
                             "  Dim a(3) As Integer\n"
                             "  Return a(i)\n"
                             "End Function\n"
                             "Sub Outer()\n"
                             "  Print Str(Get(5))\n"
                             "End Sub\n"
                             "Outer\n"));
    ASSERT_TRUE(s.hadRuntimeError);
    EXPECT_EQ(s.errorType, QStringLiteral("OutOfBoundsException"));
    EXPECT_EQ(s.errorMessage, QStringLiteral("Index 5 is out of bounds (0 to 3)."));
    EXPECT_EQ(s.errorReason, s.errorMessage);
    EXPECT_EQ(s.errorStack, (QStringList{QStringLiteral("Get (line 3)"), QStringLiteral("Outer (line 6)"),
                                         QStringLiteral("Main (line 8)")}));
}

TEST(ScriptRuntimeErrors, ReasonWithoutMessageNamesTheClass)
{
    RecordingScript s;
    s.runText(QStringLiteral("Raise New UnsupportedFormatException"));
    EXPECT_EQ(s.errorType, QStringLiteral("UnsupportedFormatException"));
    EXPECT_TRUE(s.errorMessage.isEmpty());
    EXPECT_EQ(s.errorReason, QStringLiteral("An exception of class UnsupportedFormatException was not handled."));
}

TEST(ScriptRuntimeErrors, OutputBeforeTheErrorStays)
{
    RecordingScript s;
    EXPECT_EQ(s.runText(QStringLiteral("Print \"a\"\nRaise New RuntimeException(\"boom\")\nPrint \"b\"")),
              QStringLiteral("a!RuntimeException"));
    EXPECT_EQ(s.errorReason, QStringLiteral("boom"));
    EXPECT_EQ(s.State(), platform::XojoScript::States::Complete);
}

TEST(ScriptRuntimeErrors, StringCapIsOutOfMemory)
{
    RecordingScript s;
    platform::XojoScript::Limits l;
    l.maxStringBytes = 1000;
    l.maxArrayElements = 1000;
    s.setLimits(l);
    EXPECT_EQ(s.runText(QStringLiteral("Dim t As String = \"x\"\nWhile True\n  t = t + t\nWend")),
              QStringLiteral("!OutOfMemoryException"));
    EXPECT_EQ(s.runText(QStringLiteral("Dim a(5000) As Integer")), QStringLiteral("!OutOfMemoryException"));
    EXPECT_EQ(s.runText(QStringLiteral("Dim a() As Integer\nRedim a(9223372036854775807)")), QStringLiteral("!OutOfMemoryException"));
}

TEST(ScriptInput, PromptReachesTheEvent)
{
    RecordingScript s;
    s.answers << QStringLiteral("bob");
    EXPECT_EQ(s.runText(QStringLiteral("Print Input(\"who?\")")), QStringLiteral("bob"));
    EXPECT_EQ(s.prompts, QStringList{QStringLiteral("who?")});
}

} // namespace
