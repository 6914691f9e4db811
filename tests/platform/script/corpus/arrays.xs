Dim s() As String = Split("a,b,,c", ",")
s.Sort
Print Join(s, ";") + Str(s.IndexOf("B")) + NthField("a", "", 0)
Dim p As String = s.Pop
Redim s(-1)
Print p + Str(s.Ubound)
s.Remove 0
