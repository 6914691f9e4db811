Dim a() As Integer
Do
  a.Append 1
Loop
