Dim n As Integer
Do
  n = n + 1
Loop
