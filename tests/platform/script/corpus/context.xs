Select Case Twice(3)
Case 1 To 5
  Log "low"
Case Is > 5
  Log Echo("high")
Case Else
End Select
Print Input("p")
