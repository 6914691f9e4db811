If True Then
  For i As Integer = 1 To
