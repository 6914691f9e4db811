Dim a(3) As Integer
Try
  a(9) = 1
Catch e As OutOfBoundsException
  Print e.Message
Finally
  Print "f"
End Try
Raise New RuntimeException("x")
