Dim s As String = "x"
While True
  s = s + s
Wend
